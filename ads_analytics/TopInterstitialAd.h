// An interstitial placement (the game has two: interstitial and interstitial image). Its SDK
// callbacks reach it through WrapATInterstitialAd, the one listener of every interstitial.
#pragma once

#include "ads_analytics/AdWrap.h"

#include <memory>
#include <string>

class TopInterstitialAd final : public AdWrap {
    struct Private {
        explicit Private() = default;
    };

public:
    // Makes the wrapper and registers it with WrapATInterstitialAd.
    static std::shared_ptr<TopInterstitialAd> Create(std::string adId);
    TopInterstitialAd(Private, std::string adId);
    ~TopInterstitialAd() override;

    // Requests a load unless the id is empty or a load is running.
    void loadAd() override;
    void showAd() override;
    bool isAdReady() override;

    bool isLoading() const;

    class Listener;

private:
    void HandleShow(const zp::sdk::AdImpression& impression);

    std::shared_ptr<Listener> m_listener;
};
