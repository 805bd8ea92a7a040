/*
 * Looks up the shared root by name, replacing one that is already being destroyed.
 */
#include "shell/base/Singleton.h"

namespace singleton_detail {

zp::Node* FindOrCreateMonoRoot(zp::Runtime& runtime) {
    zp::Node* root = runtime.Find(kMonoRootName);
    if (root && !root->IsDestroying()) return root;
    return runtime.CreateNode(kMonoRootName);
}

} // namespace singleton_detail
