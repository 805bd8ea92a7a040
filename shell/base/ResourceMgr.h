// Loads assets from the packaged resources by resource path, optionally caching them, and
// instantiates node templates. Lives on the node "_ResourceMgr", made by GetInstance().
// Frame-loop thread only.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

// A text resource ("File/number", "City/CityConfig"): a .txt, .json, .bytes or .csv file.
struct TextAsset {
    std::string name;  // last part of the resource path
    std::string text;
};

// How an asset kind is read from the resources. Null when it is missing or unreadable.
template <class T>
struct ResourceLoader;

template <>
struct ResourceLoader<zp::NodeTemplate> {
    static std::shared_ptr<const zp::NodeTemplate> Load(zp::Runtime& runtime, std::string_view path);
};
template <>
struct ResourceLoader<zp::AudioClip> {
    static std::shared_ptr<const zp::AudioClip> Load(zp::Runtime& runtime, std::string_view path);
};
template <>
struct ResourceLoader<TextAsset> {
    static std::shared_ptr<const TextAsset> Load(zp::Runtime& runtime, std::string_view path);
};

class ResourceMgr : public zp::Component {
public:
    static constexpr const char* kNodeName = "_ResourceMgr";

    // The manager of the current runtime, made (with its node) on first use. Null only when
    // no runtime is alive.
    static ResourceMgr* GetInstance();

    // The asset of kind T at `path` (node templates: T = zp::NodeTemplate). A cached entry
    // answers first, and only for the kind it was loaded as. With `cache`, the result is kept
    // under `path`, a missing asset too, so later loads of a missing path stay quiet.
    template <class T>
    std::shared_ptr<const T> Load(std::string_view path, bool cache);

    // A new instance ("<name>(Clone)", a root node) of the template at `path`, or null.
    zp::Node* Instantiate(std::string_view path, bool cache);
    // The same; our nodes are their own transforms.
    zp::Node* CreateTransform(std::string_view path, bool cache);

    void OnDestroy() override;

    struct CachedAsset {
        const std::type_info* type = nullptr;
        std::shared_ptr<const void> asset;  // null for a cached miss
    };
    // Resource path -> asset. Entries are never released.
    std::unordered_map<std::string, CachedAsset> hashtable;

private:
    static void WarnMissing(std::string_view path);
};

template <class T>
std::shared_ptr<const T> ResourceMgr::Load(std::string_view path, bool cache) {
    using Kind = std::remove_cv_t<T>;
    std::string key(path);
    if (auto it = hashtable.find(key); it != hashtable.end()) {
        if (it->second.type && *it->second.type == typeid(Kind)) {
            return std::static_pointer_cast<const Kind>(it->second.asset);
        }
        return nullptr;
    }
    std::shared_ptr<const Kind> asset = ResourceLoader<Kind>::Load(GetRuntime(), path);
    if (!asset) WarnMissing(path);
    if (cache) hashtable[std::move(key)] = CachedAsset{&typeid(Kind), asset};
    return asset;
}
