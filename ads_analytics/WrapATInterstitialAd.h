// The one interstitial listener the SDK knows: it keeps a table from placement id to the
// wrapper of that placement and forwards each SDK callback to the wrapper of its id. It is
// registered once with each SDK instance in use (tests and the program may swap the SDK).
#pragma once

#include "platform/sdk/AdMediation.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class WrapATInterstitialAd final : public zp::sdk::InterstitialListener {
public:
    static const std::shared_ptr<WrapATInterstitialAd>& Instance();

    // Adds `listener` for `placementId`. A second registration of an id whose first wrapper
    // is still alive is ignored (false); one whose wrapper is gone is replaced.
    bool Register(const std::string& placementId, std::weak_ptr<zp::sdk::InterstitialListener> listener);
    // Makes sure `sdk` calls this listener; registers with each SDK instance once.
    void ListenTo(const std::shared_ptr<zp::sdk::AdMediation>& sdk);

    // --- InterstitialListener, on the SDK's thread ---
    void OnLoaded(const std::string& placementId) override;
    void OnLoadFailed(const std::string& placementId, const zp::sdk::AdError& error) override;
    void OnShow(const std::string& placementId, const zp::sdk::AdImpression& impression) override;
    void OnShowFailed(const std::string& placementId, const zp::sdk::AdError& error) override;
    void OnClose(const std::string& placementId, const zp::sdk::AdImpression& impression) override;
    void OnClick(const std::string& placementId, const zp::sdk::AdImpression& impression) override;
    void OnVideoStart(const std::string& placementId, const zp::sdk::AdImpression& impression) override;
    void OnVideoEnd(const std::string& placementId, const zp::sdk::AdImpression& impression) override;

private:
    void Forward(const std::string& placementId, const char* callback,
                 const std::function<void(zp::sdk::InterstitialListener&)>& call);

    std::mutex m_mutex;
    std::map<std::string, std::weak_ptr<zp::sdk::InterstitialListener>, std::less<>> m_table;
    std::weak_ptr<zp::sdk::AdMediation> m_sdk;
};
