// Every panel request made while it lives, in order, registered panel or not: a test asks
// "was Panel_red_bag requested with page 1?" before that panel exists in the build. It
// listens to the panel manager of the moment it is made (a reset makes a new manager, so
// make it after the game's set-up).
#pragma once

#include "shell/panels/PanelArgs.h"
#include "shell/panels/PanelMgr.h"

#include <algorithm>
#include <any>
#include <vector>

namespace testsupport {

class PanelRequests {
public:
    struct Request {
        PanelName panel = PanelName::none;
        std::vector<std::any> args;
    };

    PanelRequests() : m_mgr(PanelMgr::GetInstance()) {
        m_id = m_mgr->Requested.Add([this](PanelName panel, const std::vector<std::any>& args) {
            m_requests.push_back({panel, args});
        });
    }
    ~PanelRequests() { m_mgr->Requested.Remove(m_id); }
    PanelRequests(const PanelRequests&) = delete;
    PanelRequests& operator=(const PanelRequests&) = delete;

    const std::vector<Request>& All() const { return m_requests; }
    void Clear() { m_requests.clear(); }
    int Count(PanelName panel) const {
        return static_cast<int>(std::count_if(m_requests.begin(), m_requests.end(),
                                              [panel](const Request& r) { return r.panel == panel; }));
    }
    // The record of the last request for `Name`; null when there was none or it came without one.
    template <PanelName Name>
    const PanelArgsOf<Name>* Last() const {
        for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
            if (it->panel == Name) return FindPanelArgs<Name>(it->args);
        }
        return nullptr;
    }

private:
    PanelMgr* m_mgr;
    int m_id = 0;
    std::vector<Request> m_requests;
};

} // namespace testsupport
