/*
 * Resolves the current store on each call from one shared atomic pointer, using a lazily built
 * fallback when it is null.
 */
#include "platform/store/PlayerPrefs.h"

#include <atomic>

namespace zp {
namespace {

std::atomic<PreferenceStore*> g_bound{nullptr};

PreferenceStore& Fallback() {
    static PreferenceStore memoryStore;  // never opened: works in memory
    return memoryStore;
}

} // namespace

void PlayerPrefs::Bind(PreferenceStore* store) { g_bound.store(store); }

void PlayerPrefs::Unbind(const PreferenceStore* store) {
    PreferenceStore* expected = const_cast<PreferenceStore*>(store);
    // Swaps to null only if this store is still bound, so a late Unbind keeps a newer binding.
    g_bound.compare_exchange_strong(expected, nullptr);
}

PreferenceStore& PlayerPrefs::Store() {
    PreferenceStore* bound = g_bound.load();
    return bound ? *bound : Fallback();
}

} // namespace zp
