// The bottom banner placement: loaded once at the screen's full width and 150 canvas units
// high, shown when the load succeeds.
#pragma once

#include "ads_analytics/AdWrap.h"

#include <memory>
#include <string>

class TopBannerAd final : public AdWrap {
    struct Private {
        explicit Private() = default;
    };

public:
    // The banner's height in canvas units.
    static constexpr float kHeightUnits = 150;

    struct Size {
        int widthPx = 0;
        int heightPx = 0;
    };
    // (screen width) x trunc(150 / s) pixels, s = canvas units per pixel.
    static Size SizeFor(int screenWidthPx, float unitsPerPixel);

    static std::shared_ptr<TopBannerAd> Create(std::string adId);
    TopBannerAd(Private, std::string adId);
    ~TopBannerAd() override;

    // Requests a load unless the id is empty or a banner is loaded.
    void loadAd() override;
    // Shows the banner at the bottom of the screen.
    void showAd() override;
    bool isAdReady() override;

    bool isLoaded() const;

    class Listener;

private:
    std::shared_ptr<Listener> m_listener;
};
