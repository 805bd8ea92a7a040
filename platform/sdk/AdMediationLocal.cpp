/*
 * Simulates an ad service inside the process. The public methods lock the core's mutex, change a
 * placement's cache and show token, and put events on a timeline ordered by due time. One worker
 * thread fires the due events under the lock; these queue deliveries, which the worker then runs
 * one by one with the lock released. Presenters are also called without the lock and report the
 * end of a show through its token. In the deterministic mode the timeline advances only while Pump
 * or WaitIdle hands events over; otherwise the steady clock fills in when nobody pumps.
 */
#include "platform/sdk/AdMediationLocal.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

namespace zp::sdk {

// These names also go into AdImpression::adunitFormat, so changing one changes what listeners
// receive and not just the log.
const char* AdFormatName(AdFormat format) {
    switch (format) {
    case AdFormat::RewardedVideo: return "RewardedVideo";
    case AdFormat::Interstitial: return "Interstitial";
    case AdFormat::Banner: return "Banner";
    case AdFormat::Native: return "Native";
    }
    return "Unknown";
}

namespace {

// As a due time it means the event waits until something moves it, as loads in the manual mode do
// for CompleteLoads. Negated, it is a horizon that no event has reached.
constexpr double kNever = std::numeric_limits<double>::infinity();
// Longer waits than this are taken as a mistake; it also keeps every due time finite.
constexpr double kMaxSeconds = 1e6;
constexpr double kMaxRevenue = 1e6;

// An empty value stays empty, a non-finite one is dropped with a warning, and a finite one is
// clamped silently: a fill rate of 1.5 becomes 1. The finite test has to come first, because the
// comparisons in clamp are false for NaN and would let it through.
std::optional<double> Cleaned(std::optional<double> value, const char* what, double min, double max) {
    if (!value) return std::nullopt;
    if (!std::isfinite(*value)) {
        Log::Warning(std::string("AdMediation: ignoring a non-finite ") + what);
        return std::nullopt;
    }
    return std::clamp(*value, min, max);
}

// For settings that must have a value: a non-finite number gives the fallback, while a finite one
// out of range is still clamped and not replaced.
double Cleaned(double value, double fallback, const char* what, double min, double max) {
    return Cleaned(std::optional<double>(value), what, min, max).value_or(fallback);
}

// Starting from a copy carries over grantReward and networkFirmId, which have no range to check.
AdBehaviour Cleaned(const AdBehaviour& in) {
    AdBehaviour out = in;
    out.loadLatencySeconds = Cleaned(in.loadLatencySeconds, "load latency", 0, kMaxSeconds);
    out.fillRate = Cleaned(in.fillRate, "fill rate", 0, 1);
    out.videoSeconds = Cleaned(in.videoSeconds, "video length", 0, kMaxSeconds);
    out.interstitialSeconds = Cleaned(in.interstitialSeconds, "interstitial time", 0, kMaxSeconds);
    out.revenue = Cleaned(in.revenue, "revenue", 0, kMaxRevenue);
    return out;
}

// Fields that are not set leave the earlier value alone, so repeated configurations add up. A
// field once set cannot be unset this way; ClearConfiguration drops the whole entry.
void Merge(AdBehaviour& into, const AdBehaviour& from) {
    if (from.loadLatencySeconds) into.loadLatencySeconds = from.loadLatencySeconds;
    if (from.fillRate) into.fillRate = from.fillRate;
    if (from.videoSeconds) into.videoSeconds = from.videoSeconds;
    if (from.grantReward) into.grantReward = from.grantReward;
    if (from.interstitialSeconds) into.interstitialSeconds = from.interstitialSeconds;
    if (from.revenue) into.revenue = from.revenue;
    if (from.networkFirmId) into.networkFirmId = from.networkFirmId;
}

LocalAdMediation::Options Cleaned(LocalAdMediation::Options options) {
    const LocalAdMediation::Options defaults;
    options.loadLatencySeconds =
        Cleaned(options.loadLatencySeconds, defaults.loadLatencySeconds, "load latency", 0, kMaxSeconds);
    options.fillRate = Cleaned(options.fillRate, defaults.fillRate, "fill rate", 0, 1);
    options.videoSeconds = Cleaned(options.videoSeconds, defaults.videoSeconds, "video length", 0, kMaxSeconds);
    options.interstitialSeconds = Cleaned(options.interstitialSeconds, defaults.interstitialSeconds,
                                          "interstitial time", 0, kMaxSeconds);
    options.revenue = Cleaned(options.revenue, "revenue", 0, kMaxRevenue);
    options.revenueMin = Cleaned(options.revenueMin, defaults.revenueMin, "revenue bound", 0, kMaxRevenue);
    options.revenueMax = Cleaned(options.revenueMax, defaults.revenueMax, "revenue bound", 0, kMaxRevenue);
    // MakeImpression draws from min plus a share of the span, so the bounds are put in order here:
    // 0.5 and 0.2 become 0.2 and 0.5.
    if (options.revenueMin > options.revenueMax) std::swap(options.revenueMin, options.revenueMax);
    options.bannerRefreshSeconds =
        Cleaned(options.bannerRefreshSeconds, defaults.bannerRefreshSeconds, "banner refresh", 0, kMaxSeconds);
    options.undrivenAfterSeconds = Cleaned(options.undrivenAfterSeconds, defaults.undrivenAfterSeconds,
                                           "undriven time-out", 0, kMaxSeconds);
    return options;
}

} // namespace

// Holds the whole state behind one mutex that is not recursive, so the members marked as locked
// expect the caller to hold it and do not take it themselves. The events capture a plain this:
// they live in the core's own timeline and are fired by the worker, which keeps the core alive
// through a shared pointer.
struct LocalAdMediation::Core : std::enable_shared_from_this<Core> {
    using Steady = std::chrono::steady_clock;
    using PlacementKey = std::pair<AdFormat, std::string>;

    struct TimelineKey {
        double due;
        std::uint64_t seq;  // keeps events of the same time in the order they were made
        bool operator<(const TimelineKey& other) const {
            return due < other.due || (due == other.due && seq < other.seq);
        }
    };
    struct Event {
        // Marks the end of a load, so that CompleteLoads can pull it forward without touching show
        // timers or banner refreshes.
        bool isLoad = false;
        std::function<void()> fire;  // on the worker, mutex held: changes state, queues deliveries
    };
    struct Delivery {
        AdCallbackRecord record;
        std::function<void()> call;  // on the worker, no lock held
    };
    // StartLoad goes from Empty to Loading, and FinishLoad from there to Ready, or back to Empty
    // without a fill. Showing a video, an interstitial or a native ad empties the cache again,
    // while a banner stays Ready as it is shown and hidden.
    enum class Cache { Empty, Loading, Ready };
    // Placements are keyed by format and id, so one id used for a video and a banner has two
    // independent entries. Interstitials keep no listener here because they share the one in the
    // core.
    struct Placement {
        AdFormat format = AdFormat::RewardedVideo;
        std::string id;
        Cache cache = Cache::Empty;
        int widthPx = 0;
        int heightPx = 0;
        std::shared_ptr<RewardedVideoListener> rewardedListener;
        std::shared_ptr<BannerListener> bannerListener;
        std::shared_ptr<NativeListener> nativeListener;
        // Non-zero while its ad is on screen (video or interstitial playing, banner visible,
        // native shown); a new show gets a new token so that stale endings are ignored.
        std::uint64_t showToken = 0;
        AdImpression impression;  // of the ad on screen
    };
    struct Behaviour {
        double latency;
        double fillRate;
        double videoSeconds;
        double interstitialSeconds;
        bool grant;
        std::optional<double> revenue;
        int firmId;
    };
    // What a show method needs once it has released the lock. A null presenter means there is
    // nobody to call, either because the show was refused or because none is installed.
    struct ShowStart {
        std::shared_ptr<AdPresenter> presenter;
        std::uint64_t token = 0;
        double seconds = 0;
    };

    // The seed is read from the cleaned m_options, which works because m_options is declared
    // before m_random and so is initialised first.
    explicit Core(Options options)
        : m_options(Cleaned(std::move(options))), m_random(m_options.seed), m_origin(Steady::now()) {}

    ~Core() {
        // Shutdown has joined or detached the worker; this only guards against terminate().
        if (m_thread.joinable()) m_thread.detach();
    }

    // ---- time (mutex held) ----

    double SteadySeconds() const { return std::chrono::duration<double>(Steady::now() - m_origin).count(); }

    // Before the first Pump this is the steady clock. After it, time stands still between Pumps
    // until the gap exceeds the time-out, and then the whole gap counts: with a time-out of 1, a
    // last Pump to 10 reads 10 after 0.9 seconds and 13 after 3.
    double NowLocked() const {
        if (m_options.deterministic) return m_now;
        const double steady = SteadySeconds();
        if (!m_pumped) return steady;
        const double gap = steady - m_steadyAtPump;
        return gap > m_options.undrivenAfterSeconds ? m_now + gap : m_now;
    }

    // How far the worker may go: in the deterministic mode only while a Pump or WaitIdle hands
    // events over.
    double HorizonLocked() const {
        // Outside a handover nothing is due, not even an event scheduled for the present moment,
        // so a test sees no callback between its Pumps.
        if (m_options.deterministic) return m_handovers > 0 ? m_now : -kNever;
        return NowLocked();
    }

    // An ordinary step forward leaves the due times alone, so waits run out. When Pumps take over,
    // the timeline moves along with the clock: with the steady time at 5 and a load due at 7, a
    // first Pump to 100 shifts the load to 102 and its 2 seconds remain. The first Pump in the
    // deterministic mode likewise sets the starting time and lets no positive wait expire.
    void MoveTimeTo(double now) {
        const double steady = SteadySeconds();
        const double base = NowLocked();
        const bool undriven = !m_pumped ||
                              (!m_options.deterministic && steady - m_steadyAtPump > m_options.undrivenAfterSeconds);
        // Taking over from the steady clock, or a clock that went back: keep what is left of
        // every pending wait.
        if (undriven || now < base) ShiftTimeline(now - base);
        m_now = now;
        m_pumped = true;
        m_steadyAtPump = steady;
    }

    // Map keys cannot be changed in place, so the timeline is rebuilt. The sequence numbers are
    // kept, and with them the order of events that share a due time.
    void ShiftTimeline(double delta) {
        if (delta == 0 || m_timeline.empty()) return;
        std::map<TimelineKey, Event> shifted;
        for (auto& [key, event] : m_timeline) {
            const double due = std::isfinite(key.due) ? key.due + delta : key.due;
            shifted.emplace(TimelineKey{due, key.seq}, std::move(event));
        }
        m_timeline.swap(shifted);
    }

    // A delivery that is queued or running counts as work, while an event beyond the horizon does
    // not, so waiting for idle does not wait for a later banner refresh.
    bool IdleLocked() const {
        if (!m_deliveries.empty() || m_inFlight) return false;
        return m_timeline.empty() || m_timeline.begin()->first.due > HorizonLocked();
    }

    // Lets Pump and WaitIdle notice that a listener is calling them on the worker, where waiting
    // for the running callback to end would block forever.
    bool OnWorkerLocked() const { return m_workerId == std::this_thread::get_id(); }

    // Hands what is due to the worker and waits until it has all been delivered.
    void DrainLocked(std::unique_lock<std::mutex>& lock) {
        // Raising the count lifts the horizon from minus infinity to m_now. It is a count and not
        // a flag because several threads may be waiting here at once, and the first to finish must
        // not close the horizon for the others.
        ++m_handovers;
        m_workCv.notify_all();
        m_idleCv.wait(lock, [&] { return m_stopping || IdleLocked(); });
        --m_handovers;
    }

    // ---- the worker ----

    void Schedule(double due, bool isLoad, std::function<void()> fire) {
        // Once stopping, events are dropped, so a callback that is still running cannot start a
        // new thread after Shutdown has taken the old one.
        if (m_stopping) return;
        m_timeline.emplace(TimelineKey{due, ++m_seq}, Event{isLoad, std::move(fire)});
        if (!m_thread.joinable()) {
            // The thread keeps the core alive, so a listener may drop the last handle to the
            // service from inside a callback.
            m_thread = std::thread([self = shared_from_this()] { self->WorkerLoop(); });
            // The caller still holds the mutex, which the new thread needs to enter its loop, so
            // the id is set before the first event can fire.
            m_workerId = m_thread.get_id();
        }
        m_workCv.notify_all();
    }

    // Even an immediate result goes through the timeline, so listeners hear it on the worker and
    // not inside the call that caused it. The sequence number puts it behind earlier events with
    // the same due time.
    void ScheduleNow(std::function<void()> fire) { Schedule(NowLocked(), false, std::move(fire)); }

    void WorkerLoop() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            // Deliveries go before further events, so the callbacks of one event are made before
            // the next event changes a placement. The loop handles one item per turn and looks at
            // everything afresh, since the state may change while the lock is released.
            if (!m_deliveries.empty()) {
                Delivery delivery = std::move(m_deliveries.front());
                m_deliveries.pop_front();
                // Thread and time are stamped when the call is about to be made, not when it was
                // queued, and the record is kept even if the listener then throws.
                delivery.record.thread = std::this_thread::get_id();
                delivery.record.time = NowLocked();
                const std::string name = delivery.record.callback;
                Keep(m_callbacks, delivery.record);
                // The flag keeps IdleLocked false while the lock is open, so Pump and WaitIdle do
                // not return in the middle of a callback. With the lock open, the listener may
                // call the service, for example to load the next ad from OnClose.
                m_inFlight = true;
                lock.unlock();
                Call(delivery.call, name);
                delivery = Delivery{};  // the listener handles go without the lock
                lock.lock();
                m_inFlight = false;
                continue;
            }
            if (!m_timeline.empty() && m_timeline.begin()->first.due <= HorizonLocked()) {
                // The event is taken out before it fires, because firing may add events to the
                // same map. The node keeps the closure alive until the call returns.
                auto node = m_timeline.extract(m_timeline.begin());
                node.mapped().fire();
                continue;
            }
            // Nothing is due and nothing is queued: this is the point that threads waiting for
            // idle are woken from.
            m_idleCv.notify_all();
            WaitForWork(lock);
        }
        m_idleCv.notify_all();
    }

    static void Call(const std::function<void()>& call, const std::string& name) {
        // A throwing listener must not take the service's thread (and the program) down.
        try {
            call();
        } catch (const std::exception& e) {
            Log::Error("AdMediation: a listener's " + name + " threw: " + e.what());
        } catch (...) {
            Log::Error("AdMediation: a listener's " + name + " threw");
        }
    }

    void WaitForWork(std::unique_lock<std::mutex>& lock) {
        // There is no time to wake at in the deterministic mode, with an empty timeline, or when
        // the earliest event waits without limit, so only a notification helps. A spurious wake-up
        // costs one more turn of WorkerLoop.
        if (m_options.deterministic || m_timeline.empty() || !std::isfinite(m_timeline.begin()->first.due)) {
            m_workCv.wait(lock);
            return;
        }
        // When the steady clock will bring the service's time to the next event.
        const double due = m_timeline.begin()->first.due;
        // After a Pump, time resumes by itself only once the time-out has passed, so the wait
        // covers the longer of the two. With a Pump to 100 at steady second 20, a time-out of 5
        // and an event due at 103, it wakes at 25; due at 110, it wakes at 30. The extra
        // millisecond is needed because NowLocked asks for a gap strictly above the time-out. A
        // Pump in between notifies the worker, which works it out again.
        const double at = m_pumped ? m_steadyAtPump + std::max(due - m_now, m_options.undrivenAfterSeconds) : due;
        m_workCv.wait_until(lock, m_origin + std::chrono::duration_cast<Steady::duration>(
                                                  std::chrono::duration<double>(at + 0.001)));
    }

    // Stops the worker first and empties the state afterwards. Deliveries that have not begun are
    // dropped. A running callback is waited for, unless the call comes from that callback itself.
    void Shutdown() {
        std::thread worker;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            // The handle is moved out under the lock but joined without it, because the worker
            // needs the mutex to see m_stopping and leave its loop.
            worker = std::move(m_thread);
            m_workCv.notify_all();
            m_idleCv.notify_all();
        }
        if (worker.joinable()) {
            // Destroyed from inside one of its own callbacks: the thread finishes by itself.
            if (worker.get_id() == std::this_thread::get_id()) {
                worker.detach();
            } else {
                worker.join();
            }
        }
        // These locals outlive the locked block below, so listener and presenter destructors run
        // with the mutex free and may call back without a deadlock.
        std::map<TimelineKey, Event> timeline;
        std::deque<Delivery> deliveries;
        std::map<PlacementKey, Placement> placements;
        std::shared_ptr<InterstitialListener> interstitialListener;
        std::shared_ptr<AdPresenter> presenter;
        {
            std::lock_guard lock(m_mutex);
            timeline.swap(m_timeline);
            deliveries.swap(m_deliveries);
            placements.swap(m_placements);
            interstitialListener = std::move(m_interstitialListener);
            presenter = std::move(m_presenter);
        }
        // Listeners and the presenter are released here, without the lock.
    }

    // ---- records (mutex held) ----

    template <class Record>
    void Keep(std::deque<Record>& records, Record record) {
        // A limit of 0 keeps no records. Otherwise the oldest makes room: with a limit of 2, the
        // calls a, b, c leave b and c.
        if (m_options.recordLimit == 0) return;
        if (records.size() >= m_options.recordLimit) records.pop_front();
        records.push_back(std::move(record));
    }

    void RecordRequest(const char* call, const std::string& placementId) {
        // The custom map is copied into the record, so a later SetCustomMap does not alter what
        // earlier requests show.
        Keep(m_requests, AdRequestRecord{call, placementId, NowLocked(), m_customMap});
    }

    // ---- placements (mutex held) ----

    Placement* Find(const PlacementKey& key) {
        auto it = m_placements.find(key);
        return it == m_placements.end() ? nullptr : &it->second;
    }
    const Placement* Find(const PlacementKey& key) const {
        auto it = m_placements.find(key);
        return it == m_placements.end() ? nullptr : &it->second;
    }

    // Format and id are filled in only for a new entry; an existing one keeps its cache, listener
    // and token. Other insertions do not move map nodes, so the reference stays valid while the
    // caller holds the lock.
    Placement& PlacementFor(AdFormat format, const std::string& id) {
        auto [it, added] = m_placements.try_emplace(PlacementKey{format, id});
        if (added) {
            it->second.format = format;
            it->second.id = id;
        }
        return it->second;
    }

    // Starts from the service-wide options and lets the placement's own fields win one by one.
    // With a service fill rate of 1 and an override of only videoSeconds 5, the result fills at 1
    // and plays for 5 seconds. An empty revenue stays empty and means a random one.
    Behaviour Resolve(const std::string& id) const {
        Behaviour b{m_options.loadLatencySeconds, m_options.fillRate, m_options.videoSeconds,
                    m_options.interstitialSeconds, m_options.grantReward, m_options.revenue, m_options.networkFirmId};
        if (auto it = m_overrides.find(id); it != m_overrides.end()) {
            const AdBehaviour& o = it->second;
            if (o.loadLatencySeconds) b.latency = *o.loadLatencySeconds;
            if (o.fillRate) b.fillRate = *o.fillRate;
            if (o.videoSeconds) b.videoSeconds = *o.videoSeconds;
            if (o.interstitialSeconds) b.interstitialSeconds = *o.interstitialSeconds;
            if (o.grantReward) b.grant = *o.grantReward;
            if (o.revenue) b.revenue = o.revenue;
            if (o.networkFirmId) b.firmId = *o.networkFirmId;
        }
        return b;
    }

    bool Draw(double fillRate) {
        // The certain cases draw no random number. Changing a rate from 1 to 0.5 therefore shifts
        // the numbers that later impressions get from the same seed.
        if (fillRate >= 1) return true;
        if (fillRate <= 0) return false;
        return m_random.NextDouble() < fillRate;
    }

    AdImpression MakeImpression(const Placement& p) {
        const Behaviour b = Resolve(p.id);
        AdImpression impression;
        impression.adunitId = p.id;
        impression.adunitFormat = AdFormatName(p.format);
        impression.currency = "CNY";
        // A configured revenue is used as it is. Otherwise it is drawn between the bounds: 0.01
        // and 0.05 with a draw of 0.5 give 0.03. The precision text tells the two apart.
        if (b.revenue) {
            impression.publisherRevenue = *b.revenue;
            impression.precision = "publisher_defined";
        } else {
            impression.publisherRevenue =
                m_options.revenueMin + (m_options.revenueMax - m_options.revenueMin) * m_random.NextDouble();
            impression.precision = "estimated";
        }
        impression.networkFirmId = b.firmId;
        impression.networkPlacementId = "local-" + std::to_string(b.firmId) + "-" + p.id;
        impression.adsourceIndex = 0;
        impression.adsourceId = "local-" + std::to_string(b.firmId);
        // Random part from the seed, so runs repeat; the counter keeps it unique in the run.
        char id[48];
        // The first number fills 16 digits and the counter at least 8 and at most 16, so with the
        // dash and the terminator 34 characters are enough and the buffer cannot cut the counter
        // off.
        std::snprintf(id, sizeof id, "%016" PRIx64 "-%08" PRIx64, m_random.NextU64(), ++m_impressions);
        impression.id = id;
        impression.segmentId = 0;
        return impression;
    }

    // ---- deliveries (on the worker, mutex held) ----

    template <class Listener>
    void Emit(const PlacementKey& key, const std::shared_ptr<Listener>& listener, const char* name,
              std::optional<AdImpression> impression, std::optional<AdError> error,
              std::function<void(Listener&)> call) {
        // Without a listener there is neither a call nor a callback record.
        if (!listener) return;
        Delivery delivery;
        delivery.record.format = key.first;
        delivery.record.callback = name;
        delivery.record.placementId = key.second;
        delivery.record.impression = std::move(impression);
        delivery.record.error = std::move(error);
        // The delivery owns a share of the listener, so one that is replaced or dropped after this
        // point still receives the call and stays alive through it.
        delivery.call = [listener, call = std::move(call)] { call(*listener); };
        m_deliveries.push_back(std::move(delivery));
    }

    // For the calls every listener kind has (OnLoaded, OnLoadFailed, OnClick).
    template <class Call>
    void EmitAny(const PlacementKey& key, const char* name, std::optional<AdImpression> impression,
                 std::optional<AdError> error, Call call) {
        // The listener is looked up when the event fires, not when it was scheduled, so an answer
        // goes to the listener that is set by then. The generic call is instantiated for all four
        // listener types and must compile for each, also for formats it is not meant for.
        Placement* p = Find(key);
        if (!p) return;
        switch (key.first) {
        case AdFormat::RewardedVideo:
            Emit<RewardedVideoListener>(key, p->rewardedListener, name, impression, error, call);
            break;
        case AdFormat::Interstitial:
            Emit<InterstitialListener>(key, m_interstitialListener, name, impression, error, call);
            break;
        case AdFormat::Banner: Emit<BannerListener>(key, p->bannerListener, name, impression, error, call); break;
        case AdFormat::Native: Emit<NativeListener>(key, p->nativeListener, name, impression, error, call); break;
        }
    }

    void EmitLoadFailed(const PlacementKey& key, const AdError& error) {
        EmitAny(key, "OnLoadFailed", std::nullopt, error,
                [id = key.second, error](auto& listener) { listener.OnLoadFailed(id, error); });
    }

    // ---- loads (mutex held) ----

    void StartLoad(Placement& p) {
        // Each outcome is scheduled, none is reported directly. The key is copied into the events
        // so that they find the placement again instead of holding on to a reference.
        const PlacementKey key{p.format, p.id};
        // Bad arguments are answered with OnLoadFailed and leave the cache as it was. A banner of
        // 320x0, for example, fails with the size in the message. Videos and interstitials have no
        // size and skip that test.
        std::optional<AdError> invalid;
        if (p.id.empty()) {
            invalid = AdError{kErrorInvalidPlacement, "the placement id is empty"};
        } else if ((p.format == AdFormat::Banner || p.format == AdFormat::Native) &&
                   (p.widthPx <= 0 || p.heightPx <= 0)) {
            invalid = AdError{kErrorInvalidSize, "the ad size must be positive, got " + std::to_string(p.widthPx) +
                                                     "x" + std::to_string(p.heightPx)};
        }
        if (invalid) {
            Log::Warning("AdMediation: cannot load " + std::string(AdFormatName(p.format)) + " \"" + p.id +
                         "\": " + invalid->message);
            ScheduleNow([this, key, error = *invalid] { EmitLoadFailed(key, error); });
            return;
        }
        switch (p.cache) {
        case Cache::Loading: return;  // the running load answers
        case Cache::Ready:
            // The ad is still there, so OnLoaded is repeated without a new draw. The cache is
            // tested again when the event fires, because a show in between may have used the ad
            // up.
            ScheduleNow([this, key] {
                const Placement* q = Find(key);
                if (q && q->cache == Cache::Ready) EmitLoaded(key);
            });
            return;
        case Cache::Empty: break;
        }
        const Behaviour b = Resolve(p.id);
        // Fill and latency are settled when the load starts, so a later Configure affects the next
        // load and not this one.
        const bool filled = Draw(b.fillRate);
        p.cache = Cache::Loading;
        // In the manual mode the load sits at the end of the timeline until CompleteLoads brings
        // it forward; switching the mode back does not release it.
        const double due = m_options.mode == AdControlMode::Manual ? kNever : NowLocked() + b.latency;
        Schedule(due, true, [this, key, filled] { FinishLoad(key, filled); });
    }

    void EmitLoaded(const PlacementKey& key) {
        EmitAny(key, "OnLoaded", std::nullopt, std::nullopt, [id = key.second](auto& listener) { listener.OnLoaded(id); });
    }

    void FinishLoad(const PlacementKey& key, bool filled) {
        Placement* p = Find(key);
        // Only a placement that is still loading takes the result. Either branch leaves Loading,
        // so after a failure the next request starts a fresh load.
        if (!p || p->cache != Cache::Loading) return;
        if (filled) {
            p->cache = Cache::Ready;
            EmitLoaded(key);
        } else {
            p->cache = Cache::Empty;
            EmitLoadFailed(key, AdError{kErrorNoFill, "no ad to show on this placement right now"});
        }
    }

    int CompleteLoads() {
        // Brings the pending loads forward to the present and returns how many there were,
        // including those already due. At time 10, loads due at 12 and at infinity both move to 10
        // and keep their order through the sequence number. In the deterministic mode they still
        // need a Pump or WaitIdle to be delivered.
        const double now = NowLocked();
        int count = 0;
        for (auto it = m_timeline.begin(); it != m_timeline.end();) {
            if (!it->second.isLoad) {
                ++it;
                continue;
            }
            ++count;
            if (it->first.due <= now) {
                ++it;
                continue;
            }
            // The iterator steps on before its node is taken out. The moved node lands before that
            // position, so the loop does not meet it again.
            auto node = m_timeline.extract(it++);
            node.key().due = now;
            m_timeline.insert(std::move(node));
        }
        if (count > 0) m_workCv.notify_all();
        return count;
    }

    // ---- full-screen shows (mutex held) ----

    ShowStart StartFullScreen(AdFormat format, const std::string& id) {
        // Either refuses the show and reports it through the listener, or uses the ad up,
        // announces the start and arranges who ends it. The returned presenter has to be called by
        // the caller after unlocking, because it may answer straight away and that answer takes
        // the mutex.
        const bool video = format == AdFormat::RewardedVideo;
        const PlacementKey key{format, id};
        Placement& p = PlacementFor(format, id);
        std::optional<AdError> failure;
        // One slot covers both formats, so an interstitial cannot open over a video. The refusal
        // comes before the cache is touched, and a loaded ad stays ready for another try.
        if (m_fullScreen) {
            failure = AdError{kErrorAlreadyShowing, "another ad is on screen"};
        } else if (p.cache != Cache::Ready) {
            failure = AdError{kErrorNotReady, "no ad is ready on this placement"};
        }
        if (failure) {
            ScheduleNow([this, key, video, error = *failure] {
                Placement* q = Find(key);
                if (!q) return;
                if (video) {
                    Emit<RewardedVideoListener>(key, q->rewardedListener, "OnPlayFailed", std::nullopt, error,
                                                [id = key.second, error](RewardedVideoListener& l) {
                                                    l.OnPlayFailed(id, error);
                                                });
                } else {
                    Emit<InterstitialListener>(key, m_interstitialListener, "OnShowFailed", std::nullopt, error,
                                               [id = key.second, error](InterstitialListener& l) {
                                                   l.OnShowFailed(id, error);
                                               });
                }
            });
            return {};
        }
        p.cache = Cache::Empty;  // a shown ad is used up
        p.impression = MakeImpression(p);
        p.showToken = ++m_tokens;
        m_fullScreen = key;
        const Behaviour b = Resolve(id);
        // The impression is copied into the event, so start and end calls describe this show even
        // if the placement has begun another one by then.
        ScheduleNow([this, key, video, impression = p.impression] {
            const std::string& placement = key.second;
            if (video) {
                Placement* q = Find(key);
                if (!q) return;
                Emit<RewardedVideoListener>(key, q->rewardedListener, "OnPlayStart", impression, std::nullopt,
                                            [placement, impression](RewardedVideoListener& l) {
                                                l.OnPlayStart(placement, impression);
                                            });
            } else {
                Emit<InterstitialListener>(key, m_interstitialListener, "OnShow", impression, std::nullopt,
                                           [placement, impression](InterstitialListener& l) {
                                               l.OnShow(placement, impression);
                                           });
                Emit<InterstitialListener>(key, m_interstitialListener, "OnVideoStart", impression, std::nullopt,
                                           [placement, impression](InterstitialListener& l) {
                                               l.OnVideoStart(placement, impression);
                                           });
            }
        });
        // Counts videos that started, whatever their ending; EndFullScreen counts the rewarded
        // ones.
        if (video) ++m_videosShown;
        ShowStart start{m_presenter, p.showToken, b.videoSeconds};
        // An installed presenter ends the show through its callback. Without one the automatic
        // mode sets a timer, and the manual mode leaves it to FinishRewardedVideo or
        // CloseInterstitial. The timer is scheduled after the start event, so even a video of 0
        // seconds delivers OnPlayStart before its ending.
        if (!start.presenter && m_options.mode == AdControlMode::Automatic) {
            const std::uint64_t token = p.showToken;
            if (video) {
                Schedule(NowLocked() + b.videoSeconds, false,
                         [this, key, token, grant = b.grant] { EndFullScreen(key, token, grant); });
            } else {
                Schedule(NowLocked() + b.interstitialSeconds, false,
                         [this, key, token] { EndFullScreen(key, token, false); });
            }
        }
        return start;
    }

    // The video ran out (granted) or was closed early; an interstitial was closed.
    bool EndFullScreen(const PlacementKey& key, std::uint64_t token, bool granted) {
        Placement* p = Find(key);
        // The first ending wins. If show 7 is finished by hand, its timer is still on the
        // timeline; when it fires, the token is 0 or already 8 and the call does nothing. Testing
        // for 0 also covers the controller methods, which pass the current token even when nothing
        // is on screen.
        if (!p || token == 0 || p->showToken != token) return false;
        p->showToken = 0;
        if (m_fullScreen == key) m_fullScreen.reset();
        const bool video = key.first == AdFormat::RewardedVideo;
        // An interstitial cannot earn a reward, whatever the caller passes.
        const bool rewarded = video && granted;
        if (rewarded) ++m_videosRewarded;
        ScheduleNow([this, key, video, rewarded, impression = p->impression] {
            Placement* q = Find(key);
            if (!q) return;
            const std::string& placement = key.second;
            if (video) {
                // A video that ran out gives OnReward, OnPlayEnd and OnClose, in that order. One
                // closed early gives OnClose alone, so a game that waits for the end must wait for
                // OnClose.
                if (rewarded) {
                    Emit<RewardedVideoListener>(key, q->rewardedListener, "OnReward", impression, std::nullopt,
                                                [placement, impression](RewardedVideoListener& l) {
                                                    l.OnReward(placement, impression);
                                                });
                    Emit<RewardedVideoListener>(key, q->rewardedListener, "OnPlayEnd", impression, std::nullopt,
                                                [placement, impression](RewardedVideoListener& l) {
                                                    l.OnPlayEnd(placement, impression);
                                                });
                }
                Emit<RewardedVideoListener>(key, q->rewardedListener, "OnClose", impression, std::nullopt,
                                            [placement, impression](RewardedVideoListener& l) {
                                                l.OnClose(placement, impression);
                                            });
            } else {
                // An interstitial has no early ending of its own: both calls are made however it
                // was closed.
                Emit<InterstitialListener>(key, m_interstitialListener, "OnVideoEnd", impression, std::nullopt,
                                           [placement, impression](InterstitialListener& l) {
                                               l.OnVideoEnd(placement, impression);
                                           });
                Emit<InterstitialListener>(key, m_interstitialListener, "OnClose", impression, std::nullopt,
                                           [placement, impression](InterstitialListener& l) {
                                               l.OnClose(placement, impression);
                                           });
            }
        });
        return true;
    }

    // ---- banner and native (mutex held) ----

    void EmitImpression(const PlacementKey& key, const AdImpression& impression) {
        ScheduleNow([this, key, impression] {
            Placement* q = Find(key);
            if (!q) return;
            const std::string& placement = key.second;
            // Banners and native ads are the two formats that come here, so whatever is not a
            // banner is native.
            if (key.first == AdFormat::Banner) {
                Emit<BannerListener>(key, q->bannerListener, "OnImpression", impression, std::nullopt,
                                     [placement, impression](BannerListener& l) { l.OnImpression(placement, impression); });
            } else {
                Emit<NativeListener>(key, q->nativeListener, "OnImpression", impression, std::nullopt,
                                     [placement, impression](NativeListener& l) { l.OnImpression(placement, impression); });
            }
        });
    }

    void ScheduleBannerRefresh(const PlacementKey& key, std::uint64_t token) {
        // An interval of 0 turns the refresh off.
        if (m_options.bannerRefreshSeconds <= 0) return;
        Schedule(NowLocked() + m_options.bannerRefreshSeconds, false, [this, key, token] {
            Placement* p = Find(key);
            // The token ties the chain of refreshes to one showing. Hiding and showing the banner
            // again starts a chain with a new token, and the old one ends here, so two chains do
            // not run side by side.
            if (!p || p->showToken != token) return;  // hidden since
            const std::string& placement = key.second;
            // The fill rate is resolved at each refresh, so a new configuration takes effect on a
            // visible banner. Without a fill, the previous impression stays in place.
            if (Draw(Resolve(key.second).fillRate)) {
                p->impression = MakeImpression(*p);
                Emit<BannerListener>(key, p->bannerListener, "OnAutoRefresh", p->impression, std::nullopt,
                                     [placement, impression = p->impression](BannerListener& l) {
                                         l.OnAutoRefresh(placement, impression);
                                     });
            } else {
                const AdError error{kErrorNoFill, "no ad to refresh the banner with"};
                Emit<BannerListener>(key, p->bannerListener, "OnAutoRefreshFailed", std::nullopt, error,
                                     [placement, error](BannerListener& l) { l.OnAutoRefreshFailed(placement, error); });
            }
            // The next refresh is counted from now, after a failure as well as a success, so one
            // miss does not end the chain.
            ScheduleBannerRefresh(key, token);
        });
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_workCv;  // wakes the worker
    std::condition_variable m_idleCv;  // wakes Pump and WaitIdle
    Options m_options;                 // service-wide values; ConfigureAll merges here
    // Keyed by the id alone, so an override applies to each format that uses this id.
    std::map<std::string, AdBehaviour> m_overrides;
    std::map<PlacementKey, Placement> m_placements;
    std::shared_ptr<InterstitialListener> m_interstitialListener;
    std::shared_ptr<AdPresenter> m_presenter;
    std::map<std::string, std::string> m_customMap;
    std::optional<PlacementKey> m_fullScreen;  // one video or interstitial at a time
    std::map<TimelineKey, Event> m_timeline;
    std::deque<Delivery> m_deliveries;
    std::deque<AdRequestRecord> m_requests;
    std::deque<AdCallbackRecord> m_callbacks;
    Random m_random;
    std::uint64_t m_seq = 0;
    // Raised before use, so the first token is 1 and 0 stays free to mean that nothing is on
    // screen.
    std::uint64_t m_tokens = 0;
    std::uint64_t m_impressions = 0;
    int m_videosShown = 0;
    int m_videosRewarded = 0;

    Steady::time_point m_origin;
    double m_now = 0;           // the service's time as of the last Pump
    bool m_pumped = false;
    double m_steadyAtPump = 0;  // steady seconds (from m_origin) at the last Pump
    int m_handovers = 0;        // Pumps and WaitIdles waiting in the deterministic mode

    std::thread m_thread;
    // Kept apart from m_thread because Shutdown moves the handle away while a callback may still
    // need to be recognised. Until the first event is scheduled it is the default id, which
    // matches no running thread.
    std::thread::id m_workerId;
    bool m_inFlight = false;  // a listener call is running
    // Set once by Shutdown and not cleared; the waits for idle test it as well, so a waiting
    // thread is let go.
    bool m_stopping = false;
};

// Starts no thread: the worker comes with the first scheduled event, so a service that is never
// used costs none.
LocalAdMediation::LocalAdMediation(Options options) : m_core(std::make_shared<Core>(std::move(options))) {}

LocalAdMediation::~LocalAdMediation() { m_core->Shutdown(); }

// ---- rewarded video ----

void LocalAdMediation::LoadRewardedVideo(const std::string& placementId,
                                         std::shared_ptr<RewardedVideoListener> listener) {
    if (!listener) Log::Warning("AdMediation: rewarded video \"" + placementId + "\" loads without a listener");
    std::shared_ptr<RewardedVideoListener> previous;  // released after the lock
    // Declared after previous and so destroyed before it: the mutex is free when the old
    // listener's destructor runs.
    std::lock_guard lock(m_core->m_mutex);
    m_core->RecordRequest("LoadRewardedVideo", placementId);
    auto& p = m_core->PlacementFor(AdFormat::RewardedVideo, placementId);
    // The new listener takes over at once, also while a load is running, and then receives that
    // load's result.
    previous = std::exchange(p.rewardedListener, std::move(listener));
    m_core->StartLoad(p);
}

bool LocalAdMediation::IsRewardedVideoReady(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    const Core::Placement* p = m_core->Find({AdFormat::RewardedVideo, placementId});
    // Turns false as soon as the video starts, since a show empties the cache; a new load is
    // needed for the next one.
    return p && p->cache == Core::Cache::Ready;
}

void LocalAdMediation::ShowRewardedVideo(const std::string& placementId) {
    Core::ShowStart start;
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->RecordRequest("ShowRewardedVideo", placementId);
        start = m_core->StartFullScreen(AdFormat::RewardedVideo, placementId);
    }
    // Nothing to hand over: a refusal has already been scheduled for the listener, or the timer or
    // the controller will end the show.
    if (!start.presenter) return;
    // A presenter may keep the callback longer than the service lives. The weak pointer makes a
    // late answer do nothing instead of keeping the core alive, and the token does the same for a
    // second answer.
    std::weak_ptr<Core> weak = m_core;
    start.presenter->PresentRewardedVideo(
        placementId, start.seconds, [weak, placementId, token = start.token](bool rewarded) {
            auto core = weak.lock();
            if (!core) return;
            std::lock_guard lock(core->m_mutex);
            core->EndFullScreen({AdFormat::RewardedVideo, placementId}, token, rewarded);
        });
}

// ---- interstitials ----

void LocalAdMediation::SetInterstitialListener(std::shared_ptr<InterstitialListener> listener) {
    std::shared_ptr<InterstitialListener> previous;
    std::lock_guard lock(m_core->m_mutex);
    m_core->RecordRequest("SetInterstitialListener", "");
    // Events pick the listener when they fire, so the new one also hears the rest of a show that
    // began under the old one.
    previous = std::exchange(m_core->m_interstitialListener, std::move(listener));
}

void LocalAdMediation::LoadInterstitial(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    m_core->RecordRequest("LoadInterstitial", placementId);
    m_core->StartLoad(m_core->PlacementFor(AdFormat::Interstitial, placementId));
}

bool LocalAdMediation::IsInterstitialReady(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    const Core::Placement* p = m_core->Find({AdFormat::Interstitial, placementId});
    return p && p->cache == Core::Cache::Ready;
}

void LocalAdMediation::ShowInterstitial(const std::string& placementId) {
    Core::ShowStart start;
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->RecordRequest("ShowInterstitial", placementId);
        start = m_core->StartFullScreen(AdFormat::Interstitial, placementId);
    }
    if (!start.presenter) return;
    std::weak_ptr<Core> weak = m_core;
    start.presenter->PresentInterstitial(placementId, [weak, placementId, token = start.token] {
        auto core = weak.lock();
        if (!core) return;
        std::lock_guard lock(core->m_mutex);
        // An interstitial reports just that it was closed, so the reward argument is fixed to
        // false.
        core->EndFullScreen({AdFormat::Interstitial, placementId}, token, false);
    });
}

// ---- banner ----

void LocalAdMediation::LoadBanner(const std::string& placementId, int widthPx, int heightPx,
                                  std::shared_ptr<BannerListener> listener) {
    std::shared_ptr<BannerListener> previous;
    std::lock_guard lock(m_core->m_mutex);
    m_core->RecordRequest("LoadBanner", placementId);
    auto& p = m_core->PlacementFor(AdFormat::Banner, placementId);
    previous = std::exchange(p.bannerListener, std::move(listener));
    // The size has to be stored before StartLoad, which rejects a banner without a positive width
    // and height.
    p.widthPx = widthPx;
    p.heightPx = heightPx;
    m_core->StartLoad(p);
}

void LocalAdMediation::ShowBanner(const std::string& placementId) {
    std::shared_ptr<AdPresenter> presenter;
    int width = 0;
    int height = 0;
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->RecordRequest("ShowBanner", placementId);
        const Core::PlacementKey key{AdFormat::Banner, placementId};
        Core::Placement* p = m_core->Find(key);
        // Unlike a refused video, this is only logged: the banner listener has no call for a
        // failed show.
        if (!p || p->cache != Core::Cache::Ready) {
            Log::Warning("AdMediation: banner \"" + placementId + "\" is not loaded; nothing to show");
            return;
        }
        if (p->showToken != 0) return;  // already on screen
        p->showToken = ++m_core->m_tokens;
        p->impression = m_core->MakeImpression(*p);
        // The impression is scheduled before the first refresh, so OnImpression comes ahead of
        // OnAutoRefresh.
        m_core->EmitImpression(key, p->impression);
        m_core->ScheduleBannerRefresh(key, p->showToken);
        presenter = m_core->m_presenter;
        width = p->widthPx;
        height = p->heightPx;
    }
    // Called after the lock is gone, with values copied under it, so a presenter that calls the
    // service back does not deadlock.
    if (presenter) presenter->PresentBanner(placementId, width, height);
}

void LocalAdMediation::HideBanner(const std::string& placementId) {
    std::shared_ptr<AdPresenter> presenter;
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->RecordRequest("HideBanner", placementId);
        Core::Placement* p = m_core->Find({AdFormat::Banner, placementId});
        // Hiding what is not visible does nothing beyond the request record. The listener is not
        // told of a hide.
        if (!p || p->showToken == 0) return;
        p->showToken = 0;  // stays loaded: ShowBanner brings it back
        presenter = m_core->m_presenter;
    }
    if (presenter) presenter->RemoveBanner(placementId);
}

// ---- native ----

void LocalAdMediation::LoadNative(const std::string& placementId, int widthPx, int heightPx,
                                  std::shared_ptr<NativeListener> listener) {
    std::shared_ptr<NativeListener> previous;
    std::lock_guard lock(m_core->m_mutex);
    m_core->RecordRequest("LoadNative", placementId);
    auto& p = m_core->PlacementFor(AdFormat::Native, placementId);
    // The swap follows the same rule as in the other loads: the old listener is released after the
    // mutex.
    previous = std::exchange(p.nativeListener, std::move(listener));
    p.widthPx = widthPx;
    p.heightPx = heightPx;
    m_core->StartLoad(p);
}

bool LocalAdMediation::IsNativeReady(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    const Core::Placement* p = m_core->Find({AdFormat::Native, placementId});
    return p && p->cache == Core::Cache::Ready;
}

bool LocalAdMediation::ShowNative(const std::string& placementId, const NativeLayout& layout) {
    std::shared_ptr<AdPresenter> presenter;
    bool replaced = false;
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->RecordRequest("ShowNative", placementId);
        const Core::PlacementKey key{AdFormat::Native, placementId};
        Core::Placement* p = m_core->Find(key);
        if (!p || p->cache != Core::Cache::Ready) return false;
        // Tested before the ad is used up, so after a bad frame the ad is still loaded and can be
        // shown with a corrected layout.
        if (layout.frame.width <= 0 || layout.frame.height <= 0) {
            Log::Warning("AdMediation: native \"" + placementId + "\" was given a frame of " +
                         std::to_string(layout.frame.width) + "x" + std::to_string(layout.frame.height) +
                         "; nothing shown");
            return false;
        }
        // A second ad may be loaded and shown while the first is on screen. The presenter then has
        // to remove the old view before it gets the new one, since both carry the same placement
        // id.
        replaced = p->showToken != 0;
        p->cache = Core::Cache::Empty;  // used up
        p->showToken = ++m_core->m_tokens;
        p->impression = m_core->MakeImpression(*p);
        m_core->EmitImpression(key, p->impression);
        presenter = m_core->m_presenter;
    }
    if (presenter) {
        if (replaced) presenter->RemoveNative(placementId);
        presenter->PresentNative(placementId, layout);
    }
    return true;
}

void LocalAdMediation::CleanNative(const std::string& placementId) {
    std::shared_ptr<AdPresenter> presenter;
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->RecordRequest("CleanNative", placementId);
        Core::Placement* p = m_core->Find({AdFormat::Native, placementId});
        // Acts on the ad on screen only. One that was loaded in the meantime stays ready.
        if (!p || p->showToken == 0) return;
        p->showToken = 0;
        presenter = m_core->m_presenter;
    }
    if (presenter) presenter->RemoveNative(placementId);
}

void LocalAdMediation::SetCustomMap(const std::map<std::string, std::string>& values) {
    std::lock_guard lock(m_core->m_mutex);
    // Replaces the whole map instead of merging. It is stored before the request is recorded, so
    // the record of this call already carries the new values.
    m_core->m_customMap = values;
    m_core->RecordRequest("SetCustomMap", "");
}

// ---- time ----

void LocalAdMediation::Pump(double nowSeconds) {
    // A NaN or infinite time would spread into the due times through the timeline shift.
    if (!std::isfinite(nowSeconds)) {
        Log::Warning("AdMediation: ignoring a Pump to a non-finite time");
        return;
    }
    std::unique_lock lock(m_core->m_mutex);
    if (m_core->m_stopping) return;
    m_core->MoveTimeTo(nowSeconds);
    // With the steady clock a Pump wakes the worker and returns without waiting. In the
    // deterministic mode it blocks until what became due has been delivered. Called by a listener
    // it just moves the time, and the outer Pump or WaitIdle that is still waiting covers the
    // newly due events.
    if (!m_core->m_options.deterministic || m_core->OnWorkerLocked()) {
        m_core->m_workCv.notify_all();
        return;
    }
    m_core->DrainLocked(lock);
}

void LocalAdMediation::WaitIdle() {
    std::unique_lock lock(m_core->m_mutex);
    if (m_core->m_stopping || m_core->OnWorkerLocked()) return;
    // Time does not move here: the handover delivers what is due at the present time, for example
    // the failure of a show that was just refused.
    if (m_core->m_options.deterministic) {
        m_core->DrainLocked(lock);
    } else {
        // The worker signals when it runs out of due work. Events that lie in the future are not
        // waited for.
        m_core->m_idleCv.wait(lock, [&] { return m_core->m_stopping || m_core->IdleLocked(); });
    }
}

double LocalAdMediation::Now() const {
    std::lock_guard lock(m_core->m_mutex);
    return m_core->NowLocked();
}

// ---- who decides ----

void LocalAdMediation::SetPresenter(std::shared_ptr<AdPresenter> presenter) {
    std::shared_ptr<AdPresenter> previous;
    std::lock_guard lock(m_core->m_mutex);
    // Shows started from now on use the new presenter. A video that the old one is playing still
    // ends through the callback it was given.
    previous = std::exchange(m_core->m_presenter, std::move(presenter));
}

void LocalAdMediation::SetMode(AdControlMode mode) {
    std::lock_guard lock(m_core->m_mutex);
    // Events already on the timeline stay as they are: a timer set in the automatic mode still
    // ends its show after a switch to manual.
    m_core->m_options.mode = mode;
}

AdControlMode LocalAdMediation::Mode() const {
    std::lock_guard lock(m_core->m_mutex);
    return m_core->m_options.mode;
}

void LocalAdMediation::ConfigureAll(const AdBehaviour& behaviour) {
    // Cleaned before the lock is taken, as this may write to the log and needs no shared state.
    const AdBehaviour b = Cleaned(behaviour);
    std::lock_guard lock(m_core->m_mutex);
    Options& o = m_core->m_options;
    if (b.loadLatencySeconds) o.loadLatencySeconds = *b.loadLatencySeconds;
    if (b.fillRate) o.fillRate = *b.fillRate;
    if (b.videoSeconds) o.videoSeconds = *b.videoSeconds;
    if (b.grantReward) o.grantReward = *b.grantReward;
    if (b.interstitialSeconds) o.interstitialSeconds = *b.interstitialSeconds;
    // Setting a revenue here replaces the random range for placements without their own. An empty
    // field leaves it as it was, so this method cannot bring the range back.
    if (b.revenue) o.revenue = b.revenue;
    if (b.networkFirmId) o.networkFirmId = *b.networkFirmId;
}

void LocalAdMediation::Configure(const std::string& placementId, const AdBehaviour& behaviour) {
    const AdBehaviour b = Cleaned(behaviour);
    std::lock_guard lock(m_core->m_mutex);
    // The first call for an id creates an empty entry to merge into. A fill rate of 0 followed by
    // a video length of 5 leaves both set.
    Merge(m_core->m_overrides[placementId], b);
}

void LocalAdMediation::ClearConfiguration(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    m_core->m_overrides.erase(placementId);
}

// ---- the controller's hands ----

bool LocalAdMediation::FinishRewardedVideo(const std::string& placementId, bool grant) {
    std::lock_guard lock(m_core->m_mutex);
    const Core::PlacementKey key{AdFormat::RewardedVideo, placementId};
    const Core::Placement* p = m_core->Find(key);
    // Ends the current show whoever else was to end it; a timer or presenter that answers later
    // finds its token stale. False means that no video was on screen here.
    return p && m_core->EndFullScreen(key, p->showToken, grant);
}

bool LocalAdMediation::CloseInterstitial(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    const Core::PlacementKey key{AdFormat::Interstitial, placementId};
    const Core::Placement* p = m_core->Find(key);
    return p && m_core->EndFullScreen(key, p->showToken, false);
}

bool LocalAdMediation::ClickAd(const std::string& placementId) {
    std::lock_guard lock(m_core->m_mutex);
    // The first format on screen gets the click: with one id showing both a video and a banner,
    // the video takes it and the banner hears nothing.
    for (AdFormat format : {AdFormat::RewardedVideo, AdFormat::Interstitial, AdFormat::Banner, AdFormat::Native}) {
        const Core::PlacementKey key{format, placementId};
        const Core::Placement* p = m_core->Find(key);
        if (!p || p->showToken == 0) continue;
        Core& core = *m_core;
        // The reference to the core is enough because the event is stored in that core's timeline,
        // and the copied impression names the ad that was clicked even if it is gone by then.
        core.ScheduleNow([&core, key, impression = p->impression] {
            core.EmitAny(key, "OnClick", impression, std::nullopt,
                         [id = key.second, impression](auto& listener) { listener.OnClick(id, impression); });
        });
        return true;
    }
    return false;
}

int LocalAdMediation::CompleteLoads() {
    std::lock_guard lock(m_core->m_mutex);
    return m_core->CompleteLoads();
}

// ---- what happened ----

std::vector<AdRequestRecord> LocalAdMediation::Requests() const {
    std::lock_guard lock(m_core->m_mutex);
    // Returns a copy made under the lock, so the caller can walk through it while the worker adds
    // records.
    return {m_core->m_requests.begin(), m_core->m_requests.end()};
}

std::vector<AdCallbackRecord> LocalAdMediation::Callbacks() const {
    std::lock_guard lock(m_core->m_mutex);
    return {m_core->m_callbacks.begin(), m_core->m_callbacks.end()};
}

void LocalAdMediation::ClearRecords() {
    std::lock_guard lock(m_core->m_mutex);
    // The video counters are separate and keep counting across a clear.
    m_core->m_requests.clear();
    m_core->m_callbacks.clear();
}

int LocalAdMediation::VideosShown() const {
    std::lock_guard lock(m_core->m_mutex);
    return m_core->m_videosShown;
}

int LocalAdMediation::VideosRewarded() const {
    std::lock_guard lock(m_core->m_mutex);
    return m_core->m_videosRewarded;
}

bool LocalAdMediation::IsShowing(const std::string& placementId) const {
    std::lock_guard lock(m_core->m_mutex);
    // Covers the two full-screen formats; banners and native ads have their own queries.
    for (AdFormat format : {AdFormat::RewardedVideo, AdFormat::Interstitial}) {
        const Core::Placement* p = m_core->Find({format, placementId});
        if (p && p->showToken != 0) return true;
    }
    return false;
}

bool LocalAdMediation::AnyFullScreenShowing() const {
    std::lock_guard lock(m_core->m_mutex);
    // At most one entry can match, because StartFullScreen refuses a second show while the slot is
    // taken.
    for (const auto& [key, placement] : m_core->m_placements) {
        const bool fullScreen = placement.format == AdFormat::RewardedVideo || placement.format == AdFormat::Interstitial;
        if (fullScreen && placement.showToken != 0) return true;
    }
    return false;
}

bool LocalAdMediation::IsBannerVisible(const std::string& placementId) const {
    std::lock_guard lock(m_core->m_mutex);
    const Core::Placement* p = m_core->Find({AdFormat::Banner, placementId});
    return p && p->showToken != 0;
}

bool LocalAdMediation::IsNativeShown(const std::string& placementId) const {
    std::lock_guard lock(m_core->m_mutex);
    const Core::Placement* p = m_core->Find({AdFormat::Native, placementId});
    // Tests the token and not the cache, which a native ad empties the moment it is shown.
    return p && p->showToken != 0;
}

std::thread::id LocalAdMediation::WorkerThreadId() const {
    std::lock_guard lock(m_core->m_mutex);
    // Gives the default id until the first event has been scheduled.
    return m_core->m_workerId;
}

} // namespace zp::sdk
