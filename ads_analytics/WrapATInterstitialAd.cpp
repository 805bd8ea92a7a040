/*
 * Routes interstitial callbacks from a single SDK listener to the wrapper registered for each
 * placement id. Register fills the table, ListenTo attaches the shared instance to an SDK, and
 * each callback passes through Forward, which looks up its target. One mutex guards the table and
 * the remembered SDK, and it is released before any call into the SDK or a wrapper.
 */
#include "ads_analytics/WrapATInterstitialAd.h"

#include "device/LogUtil.h"

namespace {
constexpr const char* kTag = "WrapATInterstitialAd";
}

const std::shared_ptr<WrapATInterstitialAd>& WrapATInterstitialAd::Instance() {
    // Built on the first call; C++ makes this initialisation thread-safe.
    static const std::shared_ptr<WrapATInterstitialAd> instance = std::make_shared<WrapATInterstitialAd>();
    return instance;
}

bool WrapATInterstitialAd::Register(const std::string& placementId,
                                    std::weak_ptr<zp::sdk::InterstitialListener> listener) {
    std::lock_guard lock(m_mutex);
    auto it = m_table.find(placementId);
    // The table holds weak pointers, so an entry can outlive its wrapper; an expired one counts as
    // free.
    if (it != m_table.end() && !it->second.expired()) {
        LogUtil::Error(kTag, "placement " + placementId + " is already registered; the second wrapper is ignored");
        return false;
    }
    // Inserts a new id or overwrites the expired entry.
    m_table[placementId] = std::move(listener);
    return true;
}

void WrapATInterstitialAd::ListenTo(const std::shared_ptr<zp::sdk::AdMediation>& sdk) {
    if (!sdk) return;
    {
        std::lock_guard lock(m_mutex);
        // If the remembered SDK has been destroyed, lock() gives null, which cannot equal the
        // non-null sdk, so the new one is registered.
        if (m_sdk.lock() == sdk) return;
        m_sdk = sdk;
    }
    // Outside the lock: the SDK may call back at once.
    sdk->SetInterstitialListener(Instance());
}

void WrapATInterstitialAd::Forward(const std::string& placementId, const char* callback,
                                   const std::function<void(zp::sdk::InterstitialListener&)>& call) {
    // A strong reference, so the wrapper cannot be destroyed by another thread while its callback
    // runs.
    std::shared_ptr<zp::sdk::InterstitialListener> target;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_table.find(placementId);
        if (it != m_table.end()) target = it->second.lock();
    }
    if (!target) {
        LogUtil::D(kTag, std::string(callback) + " for " + placementId + ": no wrapper has this placement");
        return;
    }
    // Called with the mutex released: std::mutex is not recursive, so a wrapper that called
    // Register from its callback would otherwise deadlock.
    call(*target);
}

void WrapATInterstitialAd::OnLoaded(const std::string& id) {
    // Capturing by reference is enough here and in the callbacks below, because Forward runs the
    // lambda before it returns.
    Forward(id, "OnLoaded", [&](zp::sdk::InterstitialListener& l) { l.OnLoaded(id); });
}

void WrapATInterstitialAd::OnLoadFailed(const std::string& id, const zp::sdk::AdError& error) {
    Forward(id, "OnLoadFailed", [&](zp::sdk::InterstitialListener& l) { l.OnLoadFailed(id, error); });
}

void WrapATInterstitialAd::OnShow(const std::string& id, const zp::sdk::AdImpression& impression) {
    Forward(id, "OnShow", [&](zp::sdk::InterstitialListener& l) { l.OnShow(id, impression); });
}

void WrapATInterstitialAd::OnShowFailed(const std::string& id, const zp::sdk::AdError& error) {
    Forward(id, "OnShowFailed", [&](zp::sdk::InterstitialListener& l) { l.OnShowFailed(id, error); });
}

void WrapATInterstitialAd::OnClose(const std::string& id, const zp::sdk::AdImpression& impression) {
    Forward(id, "OnClose", [&](zp::sdk::InterstitialListener& l) { l.OnClose(id, impression); });
}

void WrapATInterstitialAd::OnClick(const std::string& id, const zp::sdk::AdImpression& impression) {
    Forward(id, "OnClick", [&](zp::sdk::InterstitialListener& l) { l.OnClick(id, impression); });
}

void WrapATInterstitialAd::OnVideoStart(const std::string& id, const zp::sdk::AdImpression& impression) {
    Forward(id, "OnVideoStart", [&](zp::sdk::InterstitialListener& l) { l.OnVideoStart(id, impression); });
}

void WrapATInterstitialAd::OnVideoEnd(const std::string& id, const zp::sdk::AdImpression& impression) {
    Forward(id, "OnVideoEnd", [&](zp::sdk::InterstitialListener& l) { l.OnVideoEnd(id, impression); });
}
