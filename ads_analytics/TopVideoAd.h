// The rewarded-video placement. A reward runs onAdLoadReward on the frame loop and counts
// towards the board's video counter (RewardCounter); each impression reports its revenue and feeds the
// withdrawal bookkeeping.
#pragma once

#include "ads_analytics/AdWrap.h"

#include <memory>
#include <string>

class TopVideoAd final : public AdWrap {
    struct Private {
        explicit Private() = default;
    };

public:
    // The SDK network whose impressions are counted separately ("key_show_ali").
    static constexpr int kShoppingNetworkFirmId = 100050;

    static std::shared_ptr<TopVideoAd> Create(std::string adId);
    TopVideoAd(Private, std::string adId);
    ~TopVideoAd() override;

    // Requests a load unless the id is empty or a load is running.
    void loadAd() override;
    void showAd() override;
    bool isAdReady() override;

    bool isLoading() const;
    // The video playing now (or last played) granted its reward.
    bool isReward() const;

    class Listener;

private:
    // Frame-loop halves of the SDK's callbacks.
    void HandlePlayStart(const zp::sdk::AdImpression& impression);
    void HandleReward();

    std::shared_ptr<Listener> m_listener;
};
