#include "board/SkyCartTime.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpDataManager.h"
#include "shell/controls/ComponentEx.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdio>

namespace {

// The count is kept on whole tenths: a float taking off 0.1 hundreds of times drifts, and a
// drifted 59.99 would show as "60.0" or hide the icon a step late.
float OnTenths(float seconds) { return std::round(seconds * 10) / 10; }

// A frame of 1/60 s adds up to a tenth in six frames, give or take the float's last bit.
constexpr float kTimerSlack = 1e-4f;

} // namespace

void SkyCartTime::Start() {
    ResetCount();
    Time_ = zp::Ref<zp::Text>(ComponentEx::SeachTrs<zp::Text>(GetNode(), "Time_"));
}

void SkyCartTime::ResetCount() {
    m_time = OnTenths(static_cast<float>(HttpDataManager::GetConfigInfo().taobao_appear_time));
    timer = 0;
}

void SkyCartTime::Update() {
    const std::string shown = CountDown();
    if (zp::Text* label = Time_.Get()) label->text = shown;
}

std::string SkyCartTime::CountDown() {
    // The seconds within the minute, counted in tenths so that the wrap is exact.
    const long tenths = std::lround(m_time * 10);
    const long within = tenths % 600;
    const float shown = static_cast<float>(within) / 10;

    timer += GetRuntime().Time().deltaTime;
    if (timer + kTimerSlack >= kStep) {
        timer = 0;
        m_time = OnTenths(m_time - kStep);
        if (m_time <= -kStep) {
            GetNode()->SetActive(false);
            if (!zp::PlayerPrefs::HasKey("FlyCart")) Invoke("ShowCartRed", kHidden, [this] { ShowCartRed(); });
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", shown);
    return text;
}

void SkyCartTime::ShowCartRed() {
    StatisticUtil::sendEvent("taobao__icon_home_show");
    ResetCount();
    GetNode()->SetActive(true);
}
