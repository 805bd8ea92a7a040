// What a run of the program did, for --report: merges, lost games, analytics events, every
// ball ever seen outside the container's walls (a physics fault), and the panels asked for
// and shown (heard from the panel manager, so a new panel is counted without a line here).
#pragma once

#include "shell/panels/PanelName.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/sdk/AnalyticsService.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zephyra {

// Counts the events that go through to the analytics service in use.
class CountingAnalytics final : public zp::sdk::AnalyticsService {
public:
    explicit CountingAnalytics(std::shared_ptr<zp::sdk::AnalyticsService> inner) : m_inner(std::move(inner)) {}

    int Events() const { return m_events.load(); }
    int EventsNamed(const std::string& name) const;

    void Track(std::string_view name, const zp::sdk::Properties& properties) override;
    void RegisterSuperProperties(const zp::sdk::Properties& p) override { m_inner->RegisterSuperProperties(p); }
    void ClearSuperProperties() override { m_inner->ClearSuperProperties(); }
    zp::sdk::Properties SuperProperties() const override { return m_inner->SuperProperties(); }
    void UserSet(const zp::sdk::Properties& p) override { m_inner->UserSet(p); }
    void UserSetOnce(const zp::sdk::Properties& p) override { m_inner->UserSetOnce(p); }
    void UserAdd(const zp::sdk::Properties& p, std::string_view appId) override { m_inner->UserAdd(p, appId); }
    void Login(std::string_view accountId) override { m_inner->Login(accountId); }
    std::string AccountId() const override { return m_inner->AccountId(); }
    std::string DistinctId() const override { return m_inner->DistinctId(); }
    std::string DeviceId() const override { return m_inner->DeviceId(); }
    void EnableAutoTrack(int flags) override { m_inner->EnableAutoTrack(flags); }

private:
    std::shared_ptr<zp::sdk::AnalyticsService> m_inner;
    std::atomic<int> m_events{0};
    mutable std::mutex m_mutex;
    std::map<std::string, int, std::less<>> m_byName;
};

// Lives on a root node of its own; watches the board every frame and listens to the panel
// manager from the moment it is added until it is destroyed.
class RunStats : public zp::Component {
public:
    int merges = 0;
    int restarts = 0;
    int escaped = 0;
    // By panel name: how often it started opening, and how often it was asked for (a request
    // made while another panel is up waits, and repeats of a waiting one are dropped, so
    // the two may differ).
    std::map<std::string, int> panelsShown;
    std::map<std::string, int> panelsRequested;
    // Red packets the dialogs opened and credited.
    int redPackets = 0;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Adds what it counted to a --report object: "panels", "panelRequests", "redPackets".
    void AddTo(nlohmann::ordered_json& report) const;

private:
    void ListenToPanels();
    void StopListeningToPanels();
    int m_creditedId = 0;
    void Attach();
    void CheckEscapes();
    bool m_attached = false;
    int m_showingId = 0;    // our handlers on the panel manager's events, 0 when none
    int m_requestedId = 0;
    zp::Ref<zp::Component> m_hub;
    std::vector<zp::Ref<zp::Node>> m_escapedBalls;
};

} // namespace zephyra
