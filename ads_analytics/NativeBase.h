// Places the native ad under a dialog: the node "NativeBase" with a child "bgImag" that marks
// where the ad belongs.
#pragma once

#include "shell/base/Singleton.h"

#include <vector>

namespace zp {
class Node;
}

class NativeBase : public SingletonGetMono<NativeBase> {
public:
    // The native ad at the screen y of "bgImag"; a tap on it does nothing.
    void ShowNative();
    // When the remote configuration opens the bottom native ad on red packets and one is
    // ready: lifts each node 300 units and scales it to 0.8 (a node whose drawing would then
    // pass the top of the screen comes down by that much), then shows the ad.
    void ShowNative(const std::vector<zp::Node*>& nodes);
    void CloseNative();
};
