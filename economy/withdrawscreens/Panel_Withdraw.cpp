/*
 * Drives the withdraw screen through per-frame polling and callbacks. OnInit finds the parts,
 * wires the toggles and only then lays the ladder out, because UpdateBigWithdraw works on the
 * parts and on m_tiers. A toggle switched on sets money through OnTierSelected, AskForWithdrawal
 * hands that amount to the rules, and OnWithdrawalAnswer deducts it on success and lays the ladder
 * out again. Callbacks given to other objects hold a Ref to the screen and test it before use,
 * since an answer may come after the screen is gone.
 */
#include "economy/withdrawscreens/Panel_Withdraw.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/Constant.h"
#include "backend/HttpDataManager.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "economy/WithdrawalTiers.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "shell/base/AudioMgr.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/DialogSupport.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/net/HttpSystem.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr const char* kTag = "Panel_Withdraw";
constexpr float kSmallTier = 0.3f;
const zp::Color kCyan{0, 1, 1, 1};

// Tier amounts are floats that come from parsing and from the ladder, so they are compared with a
// margin. The tiers lie at least 49.7 apart, so 1e-4 cannot confuse two of them.
bool Same(float a, float b) { return std::fabs(a - b) < 1e-4f; }

void SetText(zp::Text* text, const std::string& value) {
    if (text) text->text = value;
}

// The amount a tier's label names: its text without the unit character that ends it.
std::optional<float> AmountOf(const std::string& label) {
    // For "0.3元" the loop drops the two continuation bytes of 元 and the pop after it drops the
    // lead byte, leaving "0.3". The label must end in a unit: a bare "100" would be read as 10.
    std::string number = label;
    // The unit is one character, which in UTF-8 may be several bytes.
    while (!number.empty() && (static_cast<unsigned char>(number.back()) & 0xC0) == 0x80) number.pop_back();
    if (!number.empty()) number.pop_back();
    const std::optional<double> value = zp::ParseDouble(number);
    // Text that is no finite number gives nullopt, so the caller can keep the amount it had.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return static_cast<float>(*value);
}

} // namespace

std::string Panel_Withdraw::Plain(float amount) { return zp::FormatShortest(amount); }

std::string Panel_Withdraw::ProgressText(double percent) {
    return percent >= 100 ? std::string("100") : zp::FormatFixed(percent, 2);
}

void Panel_Withdraw::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Withdraw;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::TranslucenceNone;
    _openDuration = 0.5f;
    _cache = false;
}

void Panel_Withdraw::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Withdraw");
}

void Panel_Withdraw::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    MoneyManager::addListener(this);
    // Remembers the registration so that whichever of OnHideDone and OnDestroy runs first removes
    // the listener, and the other does not remove it again.
    m_listening = true;

    // Without rules Day and red keep their 0.
    if (const WithdrawalBase* rules = WithdrawalBase::Instance()) {
        Day = rules->GetWithdrawalTaskDay();
        red = rules->GetWithdrawalTaskRed();
    }
    everyDay = WithdrawalData::ActivityDayNumber;
    FindParts();
    // The toggle listeners are in place before UpdateBigWithdraw switches a toggle for the first
    // time.
    WireTiers();
    UpdateBigWithdraw();

    const zp::Ref<Panel_Withdraw> self(this);
    m_pauseListener = GetRuntime().AddPauseListener([self](bool paused) {
        // Against its name, isFocus is true while the application is paused; PaceInterstitial
        // relies on that sense.
        if (self) self->isFocus = paused;
    });
    const int every = HttpDataManager::GetConfigInfo().tixian_inter_show;
    // The configured value is in seconds and serves as both the first delay and the interval: 30
    // means a first try after 30 s and another every 30 s. Zero or less turns the pacing off.
    if (every > 0) {
        InvokeRepeating("PaceInterstitial", static_cast<float>(every), static_cast<float>(every), [this] { PaceInterstitial(); });
    }
    StatisticUtil::sendEvent("withdraw_page_show");
}

void Panel_Withdraw::OnShowing() {
    PanelBase::OnShowing();
    // This screen keeps the music playing, unlike the dialogs.
    AudioMgr::Instance().PlayBGAudios(true, 1);
}

void Panel_Withdraw::FindParts() {
    NewpeopHande = dialogs::FindPart<zp::Node>(*this, "NewpeopHande");
    Condition = dialogs::FindPart<zp::Node>(*this, "Condition");
    WithdrawExplain = dialogs::FindPart<zp::Node>(*this, "WithdrawExplain");
    ImageBc = dialogs::FindPart<zp::Node>(*this, "ImageBc");
    Btn_WeChat = dialogs::FindPart<zp::Node>(*this, "Btn_WeChat");
    with_draw_money_value = dialogs::FindPart<zp::Text>(*this, "with_draw_money_value");
    userId = dialogs::FindPart<zp::Text>(*this, "userId");
    name = dialogs::FindPart<zp::Text>(*this, "name");
    touxiang = dialogs::FindPart<zp::Image>(*this, "touxiang");
    m_tip.Bind(*this);
}

void Panel_Withdraw::WireTiers() {
    const bool smallTier = Scene_Main::lesstixian;
    for (const char* amount : kTiers) {
        TierNode tier;
        tier.amount = amount;
        tier.value = static_cast<float>(zp::ParseDouble(amount).value_or(-1));
        tier.node = dialogs::FindPart<zp::Node>(*this, amount);
        // A tier whose node is absent from the skin is left out, so positions in m_tiers need not
        // match those in kTiers.
        if (!tier.node) continue;
        tier.toggle = tier.node->GetComponent<zp::Toggle>();
        // The toggle may sit on the tier's node or below it; the first one found inside is taken.
        if (!tier.toggle) {
            const auto inside = tier.node->GetComponentsInChildren<zp::Toggle>(true);
            if (!inside.empty()) tier.toggle = inside.front();
        }
        if (zp::Node* background = tier.node->FindChild("Background")) tier.background = background->GetComponent<zp::Image>();
        tier.tips = tier.node->Find("tipsbuttt");
        if (!tier.toggle) dialogs::ReportMissing(*this, std::string(amount) + "/<Toggle>");
        // A tier without a toggle is still kept, because its background and tips are laid out as
        // well.
        m_tiers.push_back(tier);
        // The later tiers say the ladder goes in order; 100 does only while 0.3 comes first.
        const bool wireTips = std::string_view(amount) != "100" || smallTier;
        zp::Button* tips = tier.tips ? tier.tips->GetComponent<zp::Button>() : nullptr;
        if (tips && wireTips) {
            const zp::Ref<Panel_Withdraw> self(this);
            tips->onClick.AddListener([self] {
                if (self) self->m_tip.Show(WithdrawalBase::kOutOfOrder);
            });
        }
        if (zp::Toggle* toggle = tier.toggle.Get()) {
            const zp::Ref<Panel_Withdraw> self(this);
            // The listener keeps an index, not a pointer, because later push_back calls may move
            // the elements of m_tiers.
            const std::size_t index = m_tiers.size() - 1;
            toggle->onValueChanged.AddListener([self, index](bool on) {
                if (self && on && index < self->m_tiers.size()) self->OnTierSelected(self->m_tiers[index]);
            });
        }
    }
}

int Panel_Withdraw::RedPacketsToday() const { return WithdrawalData::GetContinuityRed(); }

// Picks the next tier, shows its condition and progress, then sets each tier's toggle, tint and
// tips from it. Runs at opening and after every withdrawal answer, so it must give the right
// layout from any earlier state of the toggles.
void Panel_Withdraw::UpdateBigWithdraw() {
    const bool smallTier = Scene_Main::lesstixian;
    // With the small tier off, the ladder is asked from 0.3 onwards. A negative answer is treated
    // below as a finished ladder.
    const float next = WithdrawalTiers::Next(smallTier ? 0.0f : kSmallTier);
    const float balance = DataManager::getCurrentMoney();
    zp::Node* root = skin();
    if (zp::Node* small = dialogs::FindPart<zp::Node>(*this, "0.3")) small->SetActive(smallTier);

    auto* redNum = root ? ComponentEx::SeachTrs<zp::Text>(root, "Condition_Red_Num") : nullptr;
    auto* dayNum = root ? ComponentEx::SeachTrs<zp::Text>(root, "Condition_Day_Num") : nullptr;
    auto* slider = root ? ComponentEx::SeachTrs<zp::Slider>(root, "Red_Slider") : nullptr;
    bool completed = false;
    if (smallTier && Same(next, kSmallTier)) {
        dialogs::SetPartActive(Condition.Get(), true);
        const int quota = WithdrawalData::Get03RvNum();
        const int watched = std::min(quota, WithdrawalData::GetLookRvNumber());
        // Progress starts at 80 and the watched videos earn the last 20: with a quota of 9 and 4
        // watched it is 4/9 * 20 + 80 = 88.89. A quota of 0 counts as reached, which also avoids
        // dividing by zero.
        const double progress = quota > 0 ? std::min(100.0, static_cast<double>(watched) / quota * 0.2 * 100 + 80) : 100.0;
        SetText(redNum, "满足<color=#DF6138>" + Plain(next) + "</color>提现金额后，进度需要达到100%");
        SetText(dayNum, "当前进度<color=#DF6138>" + ProgressText(progress) + "</color>%");
        if (slider) {
            slider->maxValue = 100;
            slider->SetValueWithoutNotify(static_cast<float>(progress));
        }
        completed = progress >= 100;
    } else {
        // Once the ladder is done there is no condition left to show.
        dialogs::SetPartActive(Condition.Get(), next >= 0 && next <= balance);
        const int today = RedPacketsToday();
        // Only the text is capped: with red 5 and today 8 it says 5, while the slider is handed 8
        // against a maximum of 5.
        const int shown = std::min(red, today);
        SetText(redNum, "满足<color=#DF6138>" + Plain(next) + "</color>提现金额后，还需活跃" + std::to_string(Day) +
                            "天即可提现，每天领取" + std::to_string(red) + "个红包即为活跃。");
        SetText(dayNum, "已连续活跃<color=#DF6138>" + std::to_string(everyDay) + "</color>天,今天已领取<color=#DF6138>" +
                            std::to_string(shown) + "</color>个红包");
        if (slider) {
            slider->maxValue = static_cast<float>(std::max(red, 0));
            slider->SetValueWithoutNotify(static_cast<float>(today));
        }
        // Only today's count decides this; Day and everyDay appear in the texts alone.
        completed = today >= red;
    }
    if (completed) {
        if (auto* go = root ? ComponentEx::SeachTrs<zp::Image>(root, "Btn_GoGame") : nullptr) go->color = kCyan;
        SetText(root ? ComponentEx::SeachTrs<zp::Text>(root, "gotex") : nullptr, "已完成");
    }

    for (const TierNode& tier : m_tiers) {
        const float amount = tier.value;
        // Tier 0.3 is recognised by its node name and also needs the small tier to be on. The
        // others match by value, so at most one tier is active.
        const bool active = tier.amount == "0.3" ? smallTier && Same(next, kSmallTier) : Same(next, amount);
        if (zp::Toggle* toggle = tier.toggle.Get()) {
            toggle->interactable = active;
            // Set only on a real change, so a repeated layout leaves a toggle that is already
            // right untouched.
            if (toggle->IsOn() != active) toggle->SetIsOn(active);
        }
        // Tiers already passed are tinted.
        if (zp::Image* background = tier.background.Get()) {
            // With next at 150, tiers 0.3 and 100 are tinted while 150 and above stay white. The
            // margin keeps the next tier itself from being tinted through float rounding, and a
            // finished ladder tints them all.
            background->color = next < 0 || next > amount + 1e-4f ? kCyan : zp::Color::White();
        }
        dialogs::SetPartActive(tier.tips.Get(), !active);
    }
}

// Takes the amount from the label the player sees, not from tier.value. If it cannot be read,
// money keeps its previous value.
void Panel_Withdraw::OnTierSelected(const TierNode& tier) {
    zp::Text* label = tier.node ? ComponentEx::SeachTrs<zp::Text>(tier.node.Get(), "Text") : nullptr;
    const std::optional<float> amount = label ? AmountOf(label->text) : std::nullopt;
    if (!amount) {
        LogUtil::Error(kTag, "档位 " + tier.amount + " 的金额无法读出");
        return;
    }
    money = *amount;
    if (!Same(money, kSmallTier)) return;
    const zp::Ref<Panel_Withdraw> self(this);
    // The screen may close during the 0.1 s delay, hence the second check inside the callback.
    Invoke("ShowHande", 0.1f, [self] {
        Panel_Withdraw* screen = self.Get();
        if (!screen) return;
        screen->ShowHande();
        if (zp::Node* hand = screen->NewpeopHande.Get()) hand->SetLocalPosition(zp::Vec3(kHandX, kHandY, 0));
        // This key holds 2 once the 0.3 tier was chosen and 3 once the withdraw button was
        // pressed.
        zp::PlayerPrefs::SetInt(Scene_Main::HanderKey, 2);
    });
}

// Works once per request: showing the hand clears showHandle, so further calls do nothing until it
// is set again.
void Panel_Withdraw::ShowHande() {
    Config* config = Config::Instance();
    if (Scene_Main::lesstixian && config && config->showHandle) {
        dialogs::SetPartActive(NewpeopHande.Get(), true);
        config->showHandle = false;
    }
}

void Panel_Withdraw::OnClick(zp::Node* node) {
    if (!node) return;
    const std::string& button = node->Name();
    if (button == "Btn_Withdraw") {
        AskForWithdrawal();
    } else if (button == "Btn_GoGame") {
        // Closes only while today's red packets are short of red; from then on the click has no
        // effect.
        if (RedPacketsToday() < red) Close();
    } else if (button == "Btn_WeChat") {
        // An openId that is present but empty means no binding yet; only then does the login
        // start.
        if (WithdrawalData::openId && WithdrawalData::openId->empty()) m_tip.StartWeChatLogin();
    } else if (button == "Btn_remind") {
        const bool special = AndroidSend::getNative("channel") == Constant::SpecialChannelName;
        ShowUrl(special ? Constant::KehuUrlVivo : Constant::KehuUrl);
    } else if (button == "Btn_yhxy") {
        ShowUrl(Constant::YhxyUrl);
    } else if (button == "Btn_WithdrawWhate") {
        dialogs::SetPartActive(WithdrawExplain.Get(), true);
    } else if (button == "Btn_CloseWhate") {
        dialogs::SetPartActive(WithdrawExplain.Get(), false);
    } else if (button == "Btn_recording") {
        m_tip.Replace("暂无记录");
    } else if (button == "Btn_Back") {
        Close();
    }
    // "Btn_ga", "Btn_ga2": pictures only.
}

void Panel_Withdraw::AskForWithdrawal() {
    // The hint ends with the press itself, before any check, so it also goes away when the press
    // leads to the login.
    zp::PlayerPrefs::SetInt(Scene_Main::HanderKey, 3);
    dialogs::SetPartActive(NewpeopHande.Get(), false);
    if (WithdrawalData::openId && WithdrawalData::openId->empty()) {
        m_tip.StartWeChatLogin();
        return;
    }
    if (isLoading) return;
    WithdrawalBase* rules = WithdrawalBase::Instance();
    if (!rules) {
        LogUtil::Error(kTag, "no withdrawal rules in this run");
        return;
    }
    // Set only after the rules were found, because nothing but OnWithdrawalAnswer clears it; until
    // then further presses are ignored.
    isLoading = true;
    const std::string amount = zp::FormatFixed(money, 2);
    StatisticUtil::sendEvent("cashpage_click_apply", {{"cash_amount", amount}, {"withdraw_name", amount}});
    const zp::Ref<Panel_Withdraw> self(this);
    rules->StratWithdrawal(money, [self](bool success, const std::string& text) {
        if (self) self->OnWithdrawalAnswer(success, text);
    });
}

void Panel_Withdraw::OnWithdrawalAnswer(bool success, const std::string& text) {
    if (success) {
        dialogs::SetPartActive(NewpeopHande.Get(), false);
        // The deduction comes before the event and the new layout, so both see the reduced
        // balance.
        DataManager::UpdateCurrentMoney(-money);
        if (Config* config = Config::Instance()) config->updateMoney.Invoke();
    }
    m_tip.Show(text);
    UpdateBigWithdraw();
    isLoading = false;
}

void Panel_Withdraw::PaceInterstitial() {
    if (isFocus || !InterClose) return;
    // InterClose is false from the request until the ad's callback, so a tick in between cannot
    // ask for a second ad.
    InterClose = false;
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    const zp::Ref<Panel_Withdraw> self(this);
    ads->showInterstitialImageAd([self](const std::string&) {
        if (self) self->InterClose = true;
    }, StatisticConstant::inter_location_4);
}

void Panel_Withdraw::ShowUrl(const std::string& address) {
    if (!zp::OperatingSystem::OpenUrl(address)) LogUtil::Error(kTag, "打不开链接 " + address);
}

void Panel_Withdraw::onMoneyChange(float value) { SetText(with_draw_money_value.Get(), Plain(value)); }

// Polling the login data each frame lets a binding that completes while the screen is open appear
// without an event of its own.
void Panel_Withdraw::Update() {
    SetText(userId.Get(), "ID:" + std::to_string(WithdrawalData::GetUserId()));
    SetText(with_draw_money_value.Get(), zp::FormatFixed(DataManager::getCurrentMoney(), 2));
    RefreshAvatar();
}

void Panel_Withdraw::RefreshAvatar() {
    const bool bound = WithdrawalData::openId && !WithdrawalData::openId->empty();
    dialogs::SetPartActive(Btn_WeChat.Get(), !bound);
    dialogs::SetPartActive(touxiang.Get(), bound);
    if (!bound) return;
    SetText(name.Get(), WithdrawalData::GetUserName());
    if (isLoadImage) return;
    // Set before the download and not cleared in this class, so the avatar is tried once per
    // screen, even if that try fails.
    isLoadImage = true;
    DownloadAvatar(WithdrawalData::GetUserImage());
}

void Panel_Withdraw::DownloadAvatar(const std::string& address) {
    // The address came with the login answer: only a web address is fetched.
    if (address.rfind("https://", 0) != 0 && address.rfind("http://", 0) != 0) {
        if (!address.empty()) LogUtil::Error(kTag, "头像地址不是网址，不下载");
        return;
    }
    zp::net::HttpSystem* http = zp::net::HttpSystem::Find(GetRuntime());
    if (!http) return;
    zp::net::HttpRequest request = zp::net::HttpRequest::Get(address);
    request.totalTimeout = std::chrono::seconds(15);
    const zp::Ref<Panel_Withdraw> self(this);
    http->Client().Start(std::move(request), [self](const zp::net::HttpResponse& response) {
        Panel_Withdraw* screen = self.Get();
        if (!screen || !response.Completed() || response.status != 200) return;  // the picture stays as it is
        zp::UiSystem* ui = screen->GetRuntime().GetSystem<zp::UiSystem>();
        zp::GraphicsServices* graphics = ui ? ui->Graphics() : nullptr;
        const std::string sprite = "Avatar/" + std::to_string(WithdrawalData::GetUserId());
        // The sprite is named after the user ID; if the bytes cannot be added as a sprite, the
        // current picture stays.
        if (!graphics || !graphics->AddSprite(sprite, response.body)) return;
        if (zp::Image* avatar = screen->touxiang.Get()) {
            avatar->SetSprite(sprite);
            avatar->type = zp::Image::Type::Simple;
        }
    });
}

void Panel_Withdraw::OnHideDone() {
    if (m_listening) MoneyManager::removeListener(this);
    m_listening = false;
    PanelBase::OnHideDone();
}

void Panel_Withdraw::OnDestroy() {
    if (m_listening) MoneyManager::removeListener(this);
    m_listening = false;
    GetRuntime().RemovePauseListener(m_pauseListener);
    CancelInvoke("PaceInterstitial");
    PanelBase::OnDestroy();
}
