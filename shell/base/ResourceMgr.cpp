/*
 * Loads resources by path for the current runtime and creates nodes from templates. The
 * ResourceLoader specialisations each handle one type and hand back a shared, read-only object.
 * ResourceMgr itself is a component on a node that GetInstance creates on demand and remembers in
 * g_instance, so it lives and dies with its runtime. Callers must expect null, both from
 * GetInstance without a runtime and from a failed load.
 */
#include "shell/base/ResourceMgr.h"

#include "platform/core/Log.h"

#include <fstream>
#include <sstream>

namespace {
// A reference instead of a raw pointer, so that a manager destroyed with its runtime reads as null
// in GetInstance.
zp::Ref<ResourceMgr> g_instance;
} // namespace

std::shared_ptr<const zp::NodeTemplate> ResourceLoader<zp::NodeTemplate>::Load(zp::Runtime& runtime,
                                                                               std::string_view path) {
    // A missing template is our warning alone; a malformed one is also explained by the
    // template reader.
    if (runtime.FindResource(path, {".json"}).empty()) return nullptr;
    return zp::Templates::Load(runtime, path);
}

std::shared_ptr<const zp::AudioClip> ResourceLoader<zp::AudioClip>::Load(zp::Runtime& runtime,
                                                                         std::string_view path) {
    return zp::AudioClip::Load(runtime, path);
}

std::shared_ptr<const TextAsset> ResourceLoader<TextAsset>::Load(zp::Runtime& runtime, std::string_view path) {
    const std::filesystem::path file = runtime.FindResource(path, {".txt", ".json", ".bytes", ".csv"});
    if (file.empty()) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    // A read error gives null instead of a cut-off text. An empty file passes this test and yields
    // an asset with empty text.
    if (in.bad()) return nullptr;
    auto asset = std::make_shared<TextAsset>();
    // The name is the last part of the requested path: "a/b/c" gives "c", and a path without a
    // slash is used whole.
    const std::size_t slash = path.rfind('/');
    asset->name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    asset->text = std::move(text).str();
    return asset;
}

ResourceMgr* ResourceMgr::GetInstance() {
    zp::Runtime* runtime = zp::Runtime::Current();
    if (ResourceMgr* existing = g_instance.Get()) {
        // One belonging to an older runtime that is still alive does not serve this one.
        if (!runtime || &existing->GetRuntime() == runtime) return existing;
    }
    // Only the reference is let go here; the older manager's node is not destroyed.
    g_instance.Reset();
    if (!runtime) {
        zp::Log::Error("ResourceMgr: no runtime is alive");
        return nullptr;
    }
    zp::Node* node = runtime->CreateNode(kNodeName);
    ResourceMgr* manager = node->AddComponent<ResourceMgr>();
    g_instance = manager;
    return manager;
}

void ResourceMgr::OnDestroy() {
    // The comparison matters when a newer manager has taken over: the late destruction of the old
    // one must not clear the reference to its successor.
    if (g_instance.Get() == this) g_instance.Reset();
}

void ResourceMgr::WarnMissing(std::string_view path) {
    zp::Log::Warning("Resources中找不到资源：" + std::string(path));
}

// A failed load and a failed creation both end in the same warning and a null result, so callers
// have to test the node before using it.
zp::Node* ResourceMgr::Instantiate(std::string_view path, bool cache) {
    std::shared_ptr<const zp::NodeTemplate> tmpl = Load<zp::NodeTemplate>(path, cache);
    zp::Node* instance = tmpl ? zp::Templates::Instantiate(*tmpl, nullptr) : nullptr;
    if (!instance) zp::Log::Warning("从Resource创建对象失败：" + std::string(path));
    return instance;
}

zp::Node* ResourceMgr::CreateTransform(std::string_view path, bool cache) { return Instantiate(path, cache); }
