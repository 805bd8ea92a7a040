// The common face of the ad placements: six callback slots that the SDK's listener calls are
// translated into, and load / show / ready. NativeAdWrap adds placing a native ad.
//
// Threads: the SDK calls its listeners on its own thread. A wrapper's listener only logs and
// keeps the readiness flags there, then hands the rest to the frame loop (ThreadManager), so
// the slots, the stored counters and everything they reach are touched on the frame loop only.
// The SDK holds the listener, never the wrapper: a wrapper that is gone is simply not called.
#pragma once

#include "ads_analytics/StatisticUtil.h"
#include "platform/sdk/AdMediation.h"
#include "shell/base/ThreadManager.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A callback slot: empty, or a chain of callbacks run in the order they were added.
// Assigning replaces the whole chain; += appends to it.
template <class... Args>
class AdCallback {
public:
    using Function = std::function<void(Args...)>;

    AdCallback() = default;
    AdCallback(Function f) { *this = std::move(f); }

    AdCallback& operator=(Function f) {
        m_chain.clear();
        if (f) m_chain.push_back(std::move(f));
        return *this;
    }
    AdCallback& operator+=(Function f) {
        if (f) m_chain.push_back(std::move(f));
        return *this;
    }
    void Clear() { m_chain.clear(); }
    bool IsEmpty() const { return m_chain.empty(); }
    std::size_t Count() const { return m_chain.size(); }

    // Runs a copy of the chain, so that a callback may change the slot it was called from.
    void Invoke(Args... args) const {
        const std::vector<Function> chain = m_chain;
        for (const Function& f : chain) f(args...);
    }

private:
    std::vector<Function> m_chain;
};

class AdWrap {
public:
    // Every slot gets the placement id first.
    using Callback = std::function<void(const std::string&)>;

    explicit AdWrap(std::string id) : adId(std::move(id)) {}
    virtual ~AdWrap() = default;
    AdWrap(const AdWrap&) = delete;
    AdWrap& operator=(const AdWrap&) = delete;

    AdCallback<const std::string&> onAdLoadSuccess;
    // (id, code, message)
    AdCallback<const std::string&, const std::string&, const std::string&> onAdLoadError;
    AdCallback<const std::string&> onAdLoadShow;
    AdCallback<const std::string&> onAdLoadClick;
    AdCallback<const std::string&> onAdLoadClose;
    AdCallback<const std::string&> onAdLoadReward;

    virtual void loadAd() = 0;
    virtual void showAd() = 0;
    virtual bool isAdReady() = 0;

    // Empties the five slots other than onAdLoadReward.
    void ClearNonRewardSlots();

    const std::string adId;
};

class NativeAdWrap : public AdWrap {
public:
    using AdWrap::AdWrap;

    // Shows the loaded ad; `height` is where the caller would like it (screen pixels).
    virtual void showNativeAd(int height) = 0;
    virtual void removeAd() = 0;
};

namespace ad_detail {

// The revenue report's view of an SDK impression.
ImpressionInfo ToImpressionInfo(const zp::sdk::AdImpression& impression);

// trunc(revenue x 6400), the impression's eCPM figure; 0 for a revenue that is not a finite
// number, and held inside int for absurd ones.
int EcpmOf(double revenue);

// The screen as the banner and native sizes need it: pixels, and canvas units per pixel.
struct ScreenMetrics {
    int widthPx = 0;
    int heightPx = 0;
    // s = width of the root canvas "Canvas" in canvas units / screen width in pixels.
    float unitsPerPixel = 1;
};
// Of the current runtime; a missing canvas or screen is logged and read as one unit a pixel.
ScreenMetrics CurrentScreen(std::string_view tag);

// The SDK in use for this call (tests and the program may swap it).
std::shared_ptr<zp::sdk::AdMediation> Sdk();

void LogDropped(std::string_view tag, std::string_view what, std::string_view id, std::string_view why);

// Runs `action(wrapper)` on the frame loop; callable from any thread. The wrapper is taken
// only once the queue is known to be there and moves straight into the posted action, so it
// stays alive until the action has run and is released on the frame loop, never on the
// SDK's thread. A wrapper already gone, or no queue, drops the call with a log line.
template <class W, class F>
void Post(const std::weak_ptr<W>& wrapper, std::string_view tag, std::string_view what, std::string_view id,
          F action) {
    ThreadManager* threads = ThreadManager::Instance();
    if (!threads) {
        LogDropped(tag, what, id, "there is no frame-loop queue");
        return;
    }
    std::shared_ptr<W> strong = wrapper.lock();
    if (!strong) {
        LogDropped(tag, what, id, "its ad manager is gone");
        return;
    }
    threads->runOnMainThread([keep = std::move(strong), f = std::move(action)]() mutable {
        // Let go once run: the queue keeps its last action around, and that must not keep a
        // wrapper alive after its manager has dropped it.
        const std::shared_ptr<W> ad = std::move(keep);
        if (ad) f(*ad);
    });
}

} // namespace ad_detail
