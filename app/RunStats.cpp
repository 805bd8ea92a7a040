/*
 * Tallies what happens during a run, partly through event handlers that bump counters and partly
 * through a scan of the board on each update. Awake subscribes to the panel manager and to
 * credited red packets, Update hooks the current Config and looks for balls beyond the walls, and
 * OnDestroy removes what Awake added. The handlers hold a Ref and check it before they touch a
 * counter. CountingAnalytics wraps another analytics service and counts each tracked event before
 * passing it on.
 */
#include "app/RunStats.h"

#include "board/ClassSphere.h"
#include "board/Config.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/PanelMgr.h"
#include "platform/core/Node.h"

#include <algorithm>

namespace zephyra {

int CountingAnalytics::EventsNamed(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? 0 : it->second;
}

void CountingAnalytics::Track(std::string_view name, const zp::sdk::Properties& properties) {
    ++m_events;
    {
        std::lock_guard lock(m_mutex);
        // The map's std::less<> lets find take the string_view as it is, so a std::string is built
        // only when a name is new.
        auto it = m_byName.find(name);
        if (it == m_byName.end()) it = m_byName.emplace(std::string(name), 0).first;
        ++it->second;
    }
    // Called after the lock is released, so an inner service that is slow or tracks again from
    // within does not block on m_mutex.
    m_inner->Track(name, properties);
}

void RunStats::Awake() {
    ListenToPanels();
    // Id 0 means not subscribed; without this test a second Awake would count each packet twice.
    if (m_creditedId == 0) {
        zp::Ref<RunStats> self(this);
        m_creditedId = redpacket::Credited().Add([self](float) {
            if (RunStats* stats = self.Get()) ++stats->redPackets;
        });
    }
}

void RunStats::OnDestroy() {
    StopListeningToPanels();
    redpacket::Credited().Remove(m_creditedId);
    m_creditedId = 0;
}

void RunStats::ListenToPanels() {
    if (m_showingId != 0) return;
    PanelMgr* mgr = PanelMgr::GetInstance();
    zp::Ref<RunStats> self(this);
    m_showingId = mgr->Showing.Add([self](PanelName name) {
        RunStats* stats = self.Get();
        if (!stats) return;
        ++stats->panelsShown[std::string(PanelNameName(name))];
    });
    m_requestedId = mgr->Requested.Add([self](PanelName name, const std::vector<std::any>&) {
        if (RunStats* stats = self.Get()) ++stats->panelsRequested[std::string(PanelNameName(name))];
    });
}

void RunStats::StopListeningToPanels() {
    // The panel manager lives for the process; a run that never made one has nothing to undo.
    if (m_showingId == 0 || !PanelMgr::hasInstance()) return;
    PanelMgr* mgr = PanelMgr::GetInstance();
    mgr->Showing.Remove(m_showingId);
    mgr->Requested.Remove(m_requestedId);
    m_showingId = 0;
    m_requestedId = 0;
}

void RunStats::AddTo(nlohmann::ordered_json& report) const {
    nlohmann::ordered_json shown = nlohmann::ordered_json::object();
    // The maps iterate by name and ordered_json keeps insertion order, so the panels come out
    // sorted by name.
    for (const auto& [name, count] : panelsShown) shown[name] = count;
    nlohmann::ordered_json requested = nlohmann::ordered_json::object();
    for (const auto& [name, count] : panelsRequested) requested[name] = count;
    report["panels"] = std::move(shown);
    report["panelRequests"] = std::move(requested);
    report["redPackets"] = redPackets;
}

void RunStats::Update() {
    Attach();
    CheckEscapes();
}

void RunStats::Attach() {
    Config* config = Config::Instance();
    if (!config) return;
    // While the same Config is current nothing is added again, or one merge would count several
    // times. When another Config takes its place, the handlers go onto that one and the totals
    // carry on.
    if (m_attached && m_hub.Get() == config) return;
    zp::Ref<RunStats> self(this);
    config->QQMergaFront.Add([self](int) {
        if (RunStats* stats = self.Get()) ++stats->merges;
    });
    config->RetryEvent.Add([self] {
        if (RunStats* stats = self.Get()) ++stats->restarts;
    });
    m_hub = config;
    m_attached = true;
}

// Counts a ball once for as long as its node lives, even if it comes back inside and leaves again.
// The top edge is not tested, so a ball above the container does not count.
void RunStats::CheckEscapes() {
    Config* config = Config::Instance();
    zp::Node* container = config ? config->SphereParent.Get() : nullptr;
    if (!container) return;
    // The container's rectangle in world units: the playfield inside the walls.
    const zp::Vec2 min = container->RectMin();
    const zp::Vec2 max = min + container->RectSize();
    const zp::Vec3 a = container->TransformPoint({min.x, min.y, 0});
    const zp::Vec3 b = container->TransformPoint({max.x, max.y, 0});
    // Sorting the two corners keeps left below right even when a negative scale mirrors the
    // container.
    const float left = std::min(a.x, b.x), right = std::max(a.x, b.x), bottom = std::min(a.y, b.y);
    constexpr float kTolerance = 2;  // canvas units
    for (zp::Node* child : container->ChildrenView()) {
        if (!child->GetComponent<ClassSphere>()) continue;
        const zp::Vec3 p = child->WorldPosition();
        // Tests the ball's position, not its rim. With left at -300 and right at 300, x = 301.5
        // still passes and x = 302.5 counts as escaped.
        if (p.x >= left - kTolerance && p.x <= right + kTolerance && p.y >= bottom - kTolerance) continue;
        const bool known = std::any_of(m_escapedBalls.begin(), m_escapedBalls.end(),
                                       [child](const zp::Ref<zp::Node>& n) { return n.Get() == child; });
        if (known) continue;
        m_escapedBalls.emplace_back(child);
        ++escaped;
    }
    // Forget the balls that are gone, so a new node at a reused address counts afresh.
    std::erase_if(m_escapedBalls, [](const zp::Ref<zp::Node>& n) { return !n.Get(); });
}

} // namespace zephyra
