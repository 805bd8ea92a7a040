// The native placement: an ad 1080 x 812 canvas units, asked for in pixels and laid out at
// the bottom centre of the screen.
#pragma once

#include "ads_analytics/AdWrap.h"

#include <memory>
#include <optional>
#include <string>

class TopNativeAd final : public NativeAdWrap {
    struct Private {
        explicit Private() = default;
    };

public:
    static std::shared_ptr<TopNativeAd> Create(std::string adId);
    TopNativeAd(Private, std::string adId);
    ~TopNativeAd() override;

    // Requests a load unless the id is empty, a load is running or an ad is ready.
    void loadAd() override;
    // The native ad is shown through showNativeAd; this one only logs.
    void showAd() override;
    bool isAdReady() override;
    // Lays the ad out at the bottom centre; `height` does not move it.
    void showNativeAd(int height) override;
    void removeAd() override;

    bool isLoading() const;

    // The design size in canvas units.
    static constexpr int kAdWidth = 1080;
    static constexpr int kAdHeight = 812;

    struct Size {
        int widthPx = 0;
        int heightPx = 0;
    };
    // The pixel size a load asks for: trunc(1080 / s) x trunc(812 / s), s = canvas units per pixel.
    static Size SizeFor(float unitsPerPixel);
    // The element rectangles for an ad of W x H pixels on a screen of the given pixels. The
    // frame's y counts from the top edge of the screen, as the SDK places views.
    static zp::sdk::NativeLayout LayoutFor(int W, int H, int screenWidthPx, int screenHeightPx);

    // The view being shown, or none.
    std::optional<zp::sdk::NativeLayout> mNativeAdView;
    // The design size again, as the placement's own fields.
    const int adWidth = kAdWidth;
    const int adHeight = kAdHeight;
    // The size asked for at the last load, in pixels.
    int newAdWidth = 0;
    int newAdHeight = 0;
    // Canvas units per pixel at the last load.
    float scale = 1;

    class Listener;

private:
    std::shared_ptr<Listener> m_listener;
};
