/*
 * Runs the fragment wheel from tap to payout and edits the shipping address. Taps arrive by node
 * name; the draw and task handlers change counters in DataManager, and Refresh then redraws the
 * buttons from those counters rather than from copies. A draw is decided in full before the light
 * moves: RunDraw stores the choice in m_draw, a repeating LightNextSlot walks the light to it, and
 * EndDraw pays and shows it. Play_Open is false for that whole span, and a panel that goes away
 * meanwhile pays the stored choice through SettleRunningDraw.
 */
#include "economy/phone/Panel_Phone.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/BuildConfig.h"
#include "device/LogUtil.h"
#include "shell/controls/ComponentEx.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/DialogSupport.h"
#include "shell/views/LayerMgr.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kTag = "Panel_Phone";
constexpr const char* kTipRedPackets = "合成红包抽取手机碎片";
constexpr const char* kTipAddress = "集齐10片碎片即可赢取P40手机";
constexpr const char* kTipChanceAdded = "已增加一次抽奖机会";
constexpr int kMaxVideos = 3;
// Matches the 30 in phone::PlayAreaFor. With three videos watched and no chance left, the play
// button stays up below this count, and tapping it gives the red-packet tip instead of a draw.
constexpr int kMergedForCredits = 30;
// From this merged count on, the red-packet task refuses even when credits remain. The counting in
// Panel_red_bag stops at 31, so it does not get here by itself.
constexpr int kMergedCreditLimit = 40;
// Entry limits of the address sheet, in characters.
constexpr int kNameLimit = 20;
// Used twice: as the typing limit of the phone field and as the exact length IsMobileNumber
// demands.
constexpr int kPhoneDigits = 11;
constexpr int kDetailLimit = 60;

void SetText(zp::Text* text, const std::string& value) {
    if (text) text->text = value;
}

void SetActive(zp::Node* node, bool active) {
    if (node) node->SetActive(active);
}

// Text of nothing but blanks returns early as empty, so the length below is never computed from
// npos. For " ab " first is 1 and last is 2, which gives a length of 2 and "ab".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The length is tested first, so text[0] exists when it is read. The lambda takes unsigned char
// because isdigit is undefined for negative char values, which the bytes of non-ASCII input can
// be.
bool IsMobileNumber(const std::string& text) {
    return text.size() == static_cast<std::size_t>(kPhoneDigits) && text[0] == '1' &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace

void Panel_Phone::OnInitFront() {
    PanelBase::OnInitFront();
    _type = PanelName::Panel_Phone;
    _showStyle = PanelMgr::PanelShowStyle::Nomal;
    _maskStyle = PanelMgr::PanelMaskSytle::Translucence;
    _openDuration = 0.5f;
    // m_closed is never set back to false, so an instance serves one opening; a reused one would
    // ignore its taps.
    _cache = false;
}

void Panel_Phone::OnInitSkinFront() {
    PanelBase::OnInitSkinFront();
    SetMainSkinPath("Panel/Panel_Phone");
}

// FindParts has to come before the code that touches the wheel, the texts or the sheet, since
// those references are empty until then.
void Panel_Phone::OnInit(std::vector<std::any> args) {
    PanelBase::OnInit(std::move(args));
    dialogs::FitSkinToCanvas(*this);
    for (int i = 0; i < phone::kSlots; ++i) AllPrzie[static_cast<std::size_t>(i)] = phone::kCaptions[static_cast<std::size_t>(i)];
    FindParts();

    for (std::size_t i = 0; i < m_AllToggle.size() && i < AllPrzie.size(); ++i) {
        zp::Toggle* toggle = m_AllToggle[i].Get();
        SetText(ComponentEx::SeachTrs<zp::Text>(toggle->GetNode(), "Text_Prize"), AllPrzie[i]);
    }
    // Only logged, because the panel can still run: LightNextSlot counts slots by kSlots and skips
    // indexes that have no toggle, so a draw ends on its chosen slot either way.
    if (m_AllToggle.size() != static_cast<std::size_t>(phone::kSlots)) {
        LogUtil::Error(kTag, "转盘格子数不对: " + std::to_string(m_AllToggle.size()));
    }
    // Lights slot 0 to agree with m_Num, which also starts at 0.
    if (!m_AllToggle.empty()) m_AllToggle[0]->SetIsOn(true);

    Refresh();
    ShowFragments();
    // Refresh writes this text only when the play area is Play, so it is set here once for a panel
    // that opens locked or done for now.
    SetText(Play_Nub.Get(), phone::ChancesText(DataManager::getCurrentLottery()));
    SetActive(Prize_Image.Get(), false);
    SetActive(m_sheet.Get(), false);
    // The developer buttons are in the skin, hidden; only a developer build shows them.
    if constexpr (BuildConfig::DeveloperBuild()) {
        for (const char* name : {"Btn_30", "Btn_QK"}) SetActive(Part(name), true);
    }
}

zp::Node* Panel_Phone::Part(const char* name) { return dialogs::FindPart<zp::Node>(*this, name); }

void Panel_Phone::FindParts() {
    // Cleared first so that a repeated call does not append a second set of toggles and shift the
    // slot indexes.
    m_AllToggle.clear();
    if (zp::Node* prize = Part("Prize")) {
        for (zp::Toggle* toggle : prize->GetComponentsInChildren<zp::Toggle>(true)) m_AllToggle.emplace_back(toggle);
    }
    Lock_Image = Part("Lock_Image");
    Synthesis_Image = Part("Synthesis_Image");
    Exchange_Text = dialogs::FindPart<zp::Text>(*this, "Exchange_Text");
    ExchangeSlider = dialogs::FindPart<zp::Slider>(*this, "ExchangeSlider");
    Play_Nub = dialogs::FindPart<zp::Text>(*this, "Play_Nub");
    Prize_Image = Part("Prize_Image");
    Congratulations_Text = dialogs::FindPart<zp::Text>(*this, "Congratulations_Text");
    Stillbad_Text = dialogs::FindPart<zp::Text>(*this, "Stillbad_Text");
    Tomorrow_Text = Part("Tomorrow_Text");
    Lockmtmp = Part("Lockmtmp");
    InputField = dialogs::FindPart<zp::InputField>(*this, "InputField");
    InputField1 = dialogs::FindPart<zp::InputField>(*this, "InputField (1)");
    m_sheet = Part("AddressSheet");
}

// Reads the four counters afresh and leaves the choice of labels, sprites and play area to the
// functions in PhoneRules. It changes no state, so it can be called after any counter change, also
// while the light is running.
void Panel_Phone::Refresh() {
    const int chances = DataManager::getCurrentLottery();
    const int videos = DataManager::getShowVideoNum();
    const int merged = DataManager::getMergaRedNum();
    const int credits = DataManager::getRedMergaLotteryNum();

    const phone::TaskButton video = phone::VideoTask(videos);
    SetText(ComponentEx::SeachTrs<zp::Text>(skin(), "Text_Lock"), video.label);
    if (auto* image = ComponentEx::SeachTrs<zp::Image>(skin(), "Btn_Lock")) image->SetSprite(video.sprite);
    if (zp::Node* line = Lock_Image.Get()) SetText(ComponentEx::SeachTrs<zp::Text>(line, "Lock_Text"), video.caption);

    const phone::TaskButton redPackets = phone::RedPacketTask(merged, credits);
    SetText(ComponentEx::SeachTrs<zp::Text>(skin(), "Text_Synthesis"), redPackets.label);
    if (auto* image = ComponentEx::SeachTrs<zp::Image>(skin(), "Btn_Synthesis")) image->SetSprite(redPackets.sprite);
    if (zp::Node* line = Synthesis_Image.Get()) SetText(ComponentEx::SeachTrs<zp::Text>(line, "Synthesis_Text"), redPackets.caption);

    // One value drives all the nodes below, so exactly one of the three areas is on at a time. For
    // example, 0 chances, 1 video and 5 merged packets give Locked.
    const phone::PlayArea area = phone::PlayAreaFor(chances, videos, merged);
    SetActive(Part("Null_Image"), area == phone::PlayArea::Play);
    SetActive(Part("Play_Text"), area == phone::PlayArea::Play);
    SetActive(Lockmtmp.Get(), area == phone::PlayArea::Locked);
    SetActive(Tomorrow_Text.Get(), area == phone::PlayArea::Tomorrow);
    if (area == phone::PlayArea::Play) SetText(Play_Nub.Get(), phone::ChancesText(chances));
}

// Kept apart from Refresh because fragments change at other moments than the task counters: when a
// draw ends or the state is reset.
void Panel_Phone::ShowFragments() {
    const float held = DataManager::getCurrentDebris();
    SetText(Exchange_Text.Get(), phone::ExchangeText(held));
    // The slider counts in tenths of a fragment: 7.5 fragments set it to 75, and the full ten
    // would be 100.
    if (zp::Slider* slider = ExchangeSlider.Get()) slider->SetValue(held * 10.0f);
}

// --- the draw ---

bool Panel_Phone::RunDraw() {
    // Tested before anything is chosen, so a refused call neither uses random numbers nor
    // overwrites the m_draw of the running draw.
    if (!Play_Open) return false;
    m_draw = phone::ChooseDraw(DataManager::getCurrentMoney(), DataManager::getCurrentDebris(), GetRuntime().GetRandom());
    // Cleared only after m_draw is filled, because SettleRunningDraw pays m_draw.slot whenever it
    // finds this false.
    Play_Open = false;
    frequency = 0;
    LogUtil::D(kTag, "抽奖: 表" + std::to_string(m_draw.table) + " 点数" + std::to_string(m_draw.roll) + " 格子" +
                         std::to_string(m_draw.slot) + " 圈数" + std::to_string(m_draw.laps));
    // The callback holds a plain this, so the repeat must not outlive the panel. LightNextSlot
    // cancels it on arrival and SettleRunningDraw on closing or destruction.
    InvokeRepeating(kStepInvoke, kStepSeconds, kStepSeconds, [this] { LightNextSlot(); });
    return true;
}

// One tick of the light: light the current slot, stop if it is the chosen one on the chosen lap,
// otherwise step on. Starting at 6 with slot 5 and 2 laps, it lights 6 and 7, then 0 to 7, then 0
// to 5: 16 ticks, or 2.4 seconds at 0.15 each.
void Panel_Phone::LightNextSlot() {
    if (m_Num >= 0 && m_Num < static_cast<int>(m_AllToggle.size())) {
        if (zp::Toggle* toggle = m_AllToggle[static_cast<std::size_t>(m_Num)].Get()) toggle->SetIsOn(true);
    }
    // Tested before stepping, so the slot that was just lit is the one that wins. Both parts are
    // needed, because the light passes the chosen slot on earlier laps too. m_Num stays here as
    // the start of the next draw.
    if (m_Num == m_draw.slot && frequency == m_draw.laps) {
        CancelInvoke(kStepInvoke);
        frequency = 0;
        EndDraw(m_draw.slot);
        return;
    }
    // A lap is counted when the light wraps past slot 7, not when it returns to where it started,
    // so a draw that starts late on the wheel has a shorter first lap.
    if (++m_Num >= phone::kSlots) {
        m_Num = 0;
        ++frequency;
    }
}

void Panel_Phone::Award(int slot) {
    const phone::Prize prize = phone::PrizeOf(slot);
    if (prize.kind == phone::PrizeKind::Fragments) DataManager::addDebris(prize.fragments);
}

void Panel_Phone::EndDraw(int slot) {
    Award(slot);
    const phone::Prize prize = phone::PrizeOf(slot);
    if (prize.kind == phone::PrizeKind::Fragments) {
        ShowPrizePopup("pop_p30", phone::FragmentsWonText(prize.fragments),
                       phone::FragmentsLeftText(DataManager::getCurrentDebris()));
    } else if (prize.kind == phone::PrizeKind::Cash) {
        ShowPrizePopup("pop_honbao", phone::CashWonText(), phone::CashLeftText(DataManager::getCurrentMoney()));
    }
    ShowFragments();
    // Set last, so a new draw cannot start until this one is paid and shown.
    Play_Open = true;
}

// Pays without any display, so it can also run during destruction. Close and OnDestroy both call
// it; the flag makes the second call return at once, so the prize is paid a single time.
void Panel_Phone::SettleRunningDraw() {
    if (Play_Open) return;
    CancelInvoke(kStepInvoke);
    // Raised before Award, so anything that re-enters here during the payment finds no draw left
    // to settle.
    Play_Open = true;
    Award(m_draw.slot);
}

void Panel_Phone::ShowPrizePopup(const std::string& sprite, const std::string& won, const std::string& left) {
    zp::Node* popup = Prize_Image.Get();
    if (!popup) return;
    if (auto* background = ComponentEx::SeachTrs<zp::Image>(popup, "Prize_Bg_Image")) background->SetSprite(sprite);
    SetText(Congratulations_Text.Get(), won);
    SetText(Stillbad_Text.Get(), left);
    popup->SetActive(true);
    // The card pops in.
    if (zp::Node* card = popup->FindChild("Card")) {
        // A pop still running from the previous prize would go on writing the scale over the 0.6
        // set next.
        zp::tween::KillTweensOf(card);
        card->SetLocalScale(zp::Vec3(0.6f, 0.6f, 1));
        zp::tween::Scale(card, 1.0f, 0.3f).SetEase(zp::Ease::OutBack);
    }
}

// --- taps ---

void Panel_Phone::OnClick(zp::Node* node) {
    // Taps that arrive after Close has begun are dropped, so they cannot start a draw or spend a
    // chance on a panel that is going away.
    if (!node || m_closed) return;
    const std::string& name = node->Name();
    if (name == "Btn_Play") {
        TapPlay();
    } else if (name == "Btn_Lock") {
        TapVideoTask();
    } else if (name == "Btn_Synthesis") {
        TapRedPacketTask();
    } else if (name == "Btn_Shippingaddress") {
        TipWhenFree(kTipAddress);
        OpenAddressSheet();
    } else if (name == "Btn_Prize_Close" || name == "Btn_Prize_Continue") {
        SetActive(Prize_Image.Get(), false);
    } else if (name == "Btn_30") {
        // Raises only the merged count and grants no credits, so the task button can read as done
        // without having paid out chances.
        DataManager::addMergaRedNum(30);
        Refresh();
    } else if (name == "Btn_QK") {
        DataManager::setCurrentLottery(0);
        DataManager::setCurrentDebris(0);
        DataManager::setMergaRedNum(0);
        DataManager::setShowVideoNum(0);
        Refresh();
        ShowFragments();
    } else if (name == "Btn_Close") {
        Close();
    } else if (name == "Btn_City") {
        if (zp::Node* picker = Part("AddressPicker")) picker->SetActive(true);
    } else if (name == "Btn_PickerClose") {
        SetActive(Part("AddressPicker"), false);
    } else if (name == "Btn_SaveAddress") {
        // A refused save leaves the sheet open with the player's entries, so they can be
        // corrected.
        if (SaveAddress()) SetActive(m_sheet.Get(), false);
    } else if (name == "Btn_AddressClose") {
        SetActive(m_sheet.Get(), false);
    }
}

// Takes one of three ways: with a chance in hand it spends it and draws; without one, but with
// fewer than three videos watched, it offers a video that starts the draw directly; otherwise only
// the tip remains.
void Panel_Phone::TapPlay() {
    // Stuck means no chance left, all three videos used and red packets still to open, for example
    // 0 chances, 3 videos and 12 merged.
    auto tipWhenStuck = [] {
        if (DataManager::getShowVideoNum() > 2 && DataManager::getCurrentLottery() <= 0 &&
            DataManager::getMergaRedNum() < kMergedForCredits) {
            TipWhenFree(kTipRedPackets);
        }
    };
    tipWhenStuck();
    if (DataManager::getCurrentLottery() <= 0) {
        if (Play_Open && DataManager::getShowVideoNum() <= 2) {
            // A draw without spending a chance. Should the panel be gone (or busy) when the
            // reward comes, the watched video still counts and the draw waits as a chance.
            const zp::Ref<Panel_Phone> self(this);
            if (AdManager* ads = AdManager::Instance()) {
                ads->showRewardAd([self](const std::string&) {
                    DataManager::addShowVideoNum(1);
                    // RunDraw comes last in the test because it starts the draw as a side effect.
                    // A false from it means another draw was already running, and the reward then
                    // falls through to a stored chance.
                    if (self && !self->m_closed && self->RunDraw()) {
                        self->Refresh();
                        return;
                    }
                    DataManager::addLottery(1);
                    if (self) self->Refresh();
                }, StatisticConstant::rv_location_1);
            }
        }
    } else if (Play_Open) {
        StatisticUtil::sendEvent("phone_click_inside");
        // Spent only inside the Play_Open branch, where RunDraw cannot refuse, so a tap during a
        // running draw costs nothing.
        DataManager::addLottery(-1);
        Refresh();
        RunDraw();
    }
    // Checked again because spending the last chance above may have just left the player stuck.
    tipWhenStuck();
}

// Unlike the play button, this stores the chance and does not draw. Both ways raise the same video
// count, so together they share the limit of three.
void Panel_Phone::TapVideoTask() {
    if (DataManager::getShowVideoNum() > 2) return;
    AdManager* ads = AdManager::Instance();
    if (!ads) return;
    // The chance is the player's once the video is watched, even if the panel closed meanwhile.
    const zp::Ref<Panel_Phone> self(this);
    ads->showRewardAd([self](const std::string&) {
        DataManager::addLottery(1);
        DataManager::addShowVideoNum(1);
        if (self) self->Refresh();
        Tip(kTipChanceAdded);
    }, StatisticConstant::rv_location_1);
}

// Turns one credit into one chance. The merged count is left alone, so the caption keeps its
// progress: at 20 merged and 2 credits the button still reads 2/3 afterwards, with one credit left
// to claim.
void Panel_Phone::TapRedPacketTask() {
    if (DataManager::getMergaRedNum() >= kMergedCreditLimit || DataManager::getRedMergaLotteryNum() <= 0) {
        TipWhenFree(kTipRedPackets);
        return;
    }
    DataManager::addRedMergaLotteryNum(-1);
    DataManager::addLottery(1);
    Tip(kTipChanceAdded);
    Refresh();
}

void Panel_Phone::Tip(const std::string& text) { LogicTips::Show(text); }

// A layer that cannot be found counts as free, so the tip is still requested.
void Panel_Phone::TipWhenFree(const std::string& text) {
    zp::Node* layer = LayerMgr::GetInstance()->Layer(LayerType::Tips);
    if (layer && layer->ChildCount() > 0) return;
    Tip(text);
}

// --- the shipping address ---

void Panel_Phone::OpenAddressSheet() {
    zp::Node* sheet = m_sheet.Get();
    if (!sheet) return;
    // The picker may still be open from an earlier visit, since closing the sheet does not hide
    // it.
    SetActive(Part("AddressPicker"), false);
    const DataManager::ShippingAddress stored = DataManager::getShippingAddress();
    // Overwrites the field with the stored value, so edits abandoned without saving are gone at
    // the next opening. The text is set without notifying because the player has not typed it.
    auto fill = [&](zp::InputField* field, const std::string& value, int limit, zp::InputField::ContentType type) {
        if (!field) return;
        field->contentType = type;
        field->characterLimit = limit;
        field->SetTextWithoutNotify(value);
    };
    fill(InputField.Get(), stored.name, kNameLimit, zp::InputField::ContentType::Standard);
    fill(InputField1.Get(), stored.phone, kPhoneDigits, zp::InputField::ContentType::Pin);
    fill(dialogs::FindPart<zp::InputField>(*this, "InputCity"), stored.city, 0, zp::InputField::ContentType::Standard);
    fill(dialogs::FindPart<zp::InputField>(*this, "InputDetail"), stored.detail, kDetailLimit,
         zp::InputField::ContentType::Standard);
    // The district is meant to come from the picker, so typing into the field is turned off.
    if (auto* city = dialogs::FindPart<zp::InputField>(*this, "InputCity")) city->readOnly = true;
    sheet->SetActive(true);
}

// Checks name, phone, district and detail in that order and reports only the first that fails.
// Nothing is stored until all four pass.
bool Panel_Phone::SaveAddress() {
    // A field missing from the skin reads as empty and so fails its check. The trimmed text is
    // both checked and stored, so a name made of spaces counts as missing.
    auto textOf = [&](zp::InputField* field) { return field ? Trimmed(field->Text()) : std::string(); };
    DataManager::ShippingAddress address;
    address.name = textOf(InputField.Get());
    address.phone = textOf(InputField1.Get());
    address.city = textOf(dialogs::FindPart<zp::InputField>(*this, "InputCity"));
    address.detail = textOf(dialogs::FindPart<zp::InputField>(*this, "InputDetail"));
    const char* missing = nullptr;
    if (address.name.empty()) {
        missing = "请填写收货人姓名";
    } else if (!IsMobileNumber(address.phone)) {
        missing = "请填写正确的手机号码";
    } else if (address.city.empty()) {
        missing = "请选择所在地区";
    } else if (address.detail.empty()) {
        missing = "请填写详细地址";
    }
    if (missing) {
        Tip(missing);
        return false;
    }
    DataManager::setShippingAddress(address);
    Tip("收货地址已保存");
    return true;
}

// --- closing ---

void Panel_Phone::Close() {
    if (m_closed) return;
    // Set before settling and closing, so a video reward that arrives from now on is kept as a
    // chance instead of starting a draw here.
    m_closed = true;
    SettleRunningDraw();
    PanelBase::Close();
}

// Covers a panel destroyed without passing through Close, which would otherwise lose the prize of
// a running draw.
void Panel_Phone::OnDestroy() {
    SettleRunningDraw();
    PanelBase::OnDestroy();
}
