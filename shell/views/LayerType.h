// The four drawing layers of the UI; each value is also the layer's sorting order.
#pragma once

#include <array>

enum class LayerType { Scene = 50, Panel = 200, Tips = 400, Notice = 1000 };

inline constexpr std::array<LayerType, 4> kLayerTypes = {LayerType::Scene, LayerType::Panel, LayerType::Tips,
                                                          LayerType::Notice};

inline const char* LayerTypeName(LayerType type) {
    switch (type) {
    case LayerType::Scene: return "Scene";
    case LayerType::Panel: return "Panel";
    case LayerType::Tips: return "Tips";
    case LayerType::Notice: return "Notice";
    }
    return "Scene";
}
