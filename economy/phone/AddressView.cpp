/*
 * Turns taps on three tabs and a reused set of rows into one address. Each tab method redraws the
 * tabs and hands its names to ShowList, which sizes the list and parks the names in m_pending; the
 * next Update has FillRows put them into the rows. Row taps come back through OnItemClick, where
 * m_List decides what the index means. The chosen ids are indexes into m_Citys and its nested
 * lists, negative while nothing is chosen. Update ends the choice once the district tab's text is
 * no longer kChoose.
 */
#include "economy/phone/AddressView.h"

#include "device/LogUtil.h"
#include "economy/LogisticsAddress.h"
#include "shell/controls/ComponentEx.h"
#include "shell/controls/ItemClick.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/tween/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kTag = "AddressView";
// How long the list takes back to its top.
constexpr float kBackToTop = 0.1f;

// The node `name` of the template at `skinPath`, as a template of its own.
std::optional<zp::NodeTemplate> RowOf(zp::Runtime& runtime, const std::string& skinPath, const std::string& name) {
    const std::shared_ptr<const zp::NodeTemplate> skin = zp::Templates::Load(runtime, skinPath);
    if (!skin) return std::nullopt;
    // Depth-first search with its own stack, the root included. The pointers lead into the loaded
    // template, which `skin` keeps alive meanwhile. Children are popped last first, so of two
    // siblings with the same name the later one is found.
    std::vector<const nlohmann::json*> open{&skin->root};
    while (!open.empty()) {
        const nlohmann::json* node = open.back();
        open.pop_back();
        if (!node->is_object()) continue;
        // Copies the node's description, so the row template does not depend on the loaded skin
        // afterwards.
        if (node->contains("name") && (*node)["name"] == name) return zp::NodeTemplate{skinPath + "#" + name, *node};
        if (auto children = node->find("children"); children != node->end() && children->is_array()) {
            for (const nlohmann::json& child : *children) open.push_back(&child);
        }
    }
    return std::nullopt;
}

bool IsStandInCity(const std::string& name) { return name == "市辖区" || name == "县"; }

} // namespace

void AddressView::FindParts() {
    // Set before the search, so the lookup runs once even if parts are missing, and showing the
    // picker again does not add a second listener to each tab.
    m_found = true;
    zp::Node* root = GetNode();
    addContent = ComponentEx::SeachTrs<zp::Node>(root, "addContent");
    provice = ComponentEx::SeachTrs<zp::Text>(root, "provice");
    city = ComponentEx::SeachTrs<zp::Text>(root, "city");
    area = ComponentEx::SeachTrs<zp::Text>(root, "area");
    // The input field stands outside the picker, so the search starts one level up, or at the
    // picker itself when it has no parent.
    zp::Node* beside = root->Parent() ? root->Parent() : root;
    InputCity = ComponentEx::SeachTrs<zp::InputField>(beside, "InputCity");
    for (const char* name : {"addContent", "provice", "city", "area"}) {
        if (!ComponentEx::SeachTrs<zp::Node>(root, name)) LogUtil::Error(kTag, std::string("缺少节点 ") + name);
    }
    if (!InputCity) LogUtil::Error(kTag, "缺少输入框 InputCity");
    m_row = RowOf(GetRuntime(), itemSkin, itemName);
    if (!m_row) LogUtil::Error(kTag, "没有行模板 " + itemSkin + "#" + itemName);

    // The tabs take taps on themselves.
    const zp::Ref<AddressView> self(this);
    auto wire = [&](zp::Text* tab, void (AddressView::*show)()) {
        if (!tab) return;
        zp::Button* button = tab->GetNode()->GetComponent<zp::Button>();
        if (!button) button = tab->GetNode()->AddComponent<zp::Button>();
        // The listener holds a reference that it tests first, so a tap after the picker is gone
        // does nothing.
        button->onClick.AddListener([self, show] {
            if (self) ((*self.Get()).*show)();
        });
    };
    wire(provice.Get(), &AddressView::showProvinceItem);
    wire(city.Get(), &AddressView::showCityItem);
    wire(area.Get(), &AddressView::showAreaItem);
}

void AddressView::OnEnable() {
    if (!m_found) FindParts();
    // Loaded before StartBlank, which lists the provinces at once. The old ids are dropped there
    // too, as they would index the earlier list.
    m_Citys = LogisticsAddress::GetCity();
    StartBlank();
}

void AddressView::StartBlank() {
    m_Address = AddressInfo{};
    SetTab(provice.Get(), true, kChoose, true);
    SetTab(city.Get(), false, kChoose, false);
    // The text matters even on a hidden tab: Update takes anything but kChoose here as a finished
    // choice.
    SetTab(area.Get(), false, kChoose, false);
    showProvinceItem();
}

void AddressView::SetTab(zp::Text* tab, bool shown, const std::string& text, bool underlined) {
    if (!tab) return;
    tab->GetNode()->SetActive(shown);
    tab->text = text;
    if (zp::Node* line = tab->GetNode()->FindChild("line")) line->SetActive(underlined);
}

void AddressView::showProvinceItem() {
    SetTab(provice.Get(), true, m_Address.provinceId >= 0 ? m_Address.provinceName : kChoose, true);
    // Only tabs already showing are redrawn, to lose their underline; SetTab would otherwise bring
    // a hidden one up. The city and district chosen so far are kept.
    if (city && city->GetNode()->ActiveSelf()) SetTab(city.Get(), true, city->text, false);
    if (area && area->GetNode()->ActiveSelf()) SetTab(area.Get(), true, area->text, false);
    std::vector<std::string> names;
    names.reserve(m_Citys.size());
    for (const CityInfo& province : m_Citys) names.push_back(province.name);
    ShowList(ListKind::Province, names);
}

void AddressView::showCityItem() {
    // Without a valid province there is nothing to list, and the current list stays.
    if (m_Address.provinceId < 0 || m_Address.provinceId >= static_cast<int>(m_Citys.size())) return;
    const CityInfo& province = m_Citys[static_cast<std::size_t>(m_Address.provinceId)];
    SetTab(provice.Get(), true, province.name, false);
    SetTab(city.Get(), true, m_Address.cityId >= 0 ? m_Address.cityName : kChoose, true);
    SetTab(area.Get(), m_Address.areaId >= 0, m_Address.areaId >= 0 ? m_Address.areaName : kChoose, false);
    std::vector<std::string> names;
    for (const City& c : province.city) names.push_back(c.name);
    ShowList(ListKind::City, names);
}

void AddressView::showAreaItem() {
    if (m_Address.provinceId < 0 || m_Address.provinceId >= static_cast<int>(m_Citys.size())) return;
    const CityInfo& province = m_Citys[static_cast<std::size_t>(m_Address.provinceId)];
    // The city id only has meaning within the chosen province, so it is checked against that
    // province's own list.
    if (m_Address.cityId < 0 || m_Address.cityId >= static_cast<int>(province.city.size())) return;
    const City& chosen = province.city[static_cast<std::size_t>(m_Address.cityId)];
    SetTab(provice.Get(), true, province.name, false);
    SetTab(city.Get(), true, chosen.name, false);
    SetTab(area.Get(), true, m_Address.areaId >= 0 ? m_Address.areaName : kChoose, true);
    ShowList(ListKind::Area, chosen.districtAndCounty);
}

void AddressView::OnItemClick(int index) {
    if (index < 0) return;
    switch (m_List) {
    case ListKind::Province: {
        if (index >= static_cast<int>(m_Citys.size())) return;
        // City and district ids are positions in the old province's lists: city 5 there is another
        // city, or none, in the new one. Tapping the same province again keeps them.
        if (index != m_Address.provinceId) {
            m_Address.cityId = -1;
            m_Address.cityName.clear();
            m_Address.areaId = -1;
            m_Address.areaName.clear();
            SetTab(city.Get(), false, kChoose, false);
            SetTab(area.Get(), false, kChoose, false);
        }
        m_Address.provinceId = index;
        m_Address.provinceName = m_Citys[static_cast<std::size_t>(index)].name;
        showCityItem();
        break;
    }
    case ListKind::City: {
        // The province id needs no check here: the list becomes City only through showCityItem,
        // which has checked it.
        const std::vector<City>& cities = m_Citys[static_cast<std::size_t>(m_Address.provinceId)].city;
        if (index >= static_cast<int>(cities.size())) return;
        if (index != m_Address.cityId) {
            m_Address.areaId = -1;
            m_Address.areaName.clear();
            SetTab(area.Get(), false, kChoose, false);
        }
        m_Address.cityId = index;
        m_Address.cityName = cities[static_cast<std::size_t>(index)].name;
        // A city the list gives no districts is a whole address by itself.
        if (cities[static_cast<std::size_t>(index)].districtAndCounty.empty()) {
            Finish();
            return;
        }
        showAreaItem();
        break;
    }
    case ListKind::Area: {
        const City& chosen =
            m_Citys[static_cast<std::size_t>(m_Address.provinceId)].city[static_cast<std::size_t>(m_Address.cityId)];
        if (index >= static_cast<int>(chosen.districtAndCounty.size())) return;
        m_Address.areaId = index;
        m_Address.areaName = chosen.districtAndCounty[static_cast<std::size_t>(index)];
        // Writing the label is what ends the choice: the next Update sees it differ from kChoose
        // and calls Finish.
        if (area) area->text = m_Address.areaName;
        break;
    }
    }
}

void AddressView::ShowList(ListKind kind, const std::vector<std::string>& names) {
    m_List = kind;
    zp::Node* content = addContent.Get();
    if (!content) return;
    if (m_row) {
        // Rows are added but never removed. After 34 provinces, a list of 13 cities makes no new
        // rows and hides rows 13 to 33. New rows stay hidden until FillRows gives them a name.
        while (m_rows.size() < names.size()) {
            zp::Node* row = zp::Templates::Instantiate(*m_row, content);
            // Without a new row the count would never be reached, so a failed copy has to end the
            // loop.
            if (!row) break;
            row->SetActive(false);
            m_rows.emplace_back(row);
        }
    }
    for (std::size_t i = names.size(); i < m_rows.size(); ++i) {
        if (zp::Node* row = m_rows[i].Get()) row->SetActive(false);
    }
    // A list asked for again before the next Update replaces the waiting one, so only the latest
    // is filled in.
    m_pending = names;
    // The height follows the names, not the rows kept: 13 names at a row height of 100 give 1300.
    content->SetRectSize(zp::Vec2(content->RectSize().x, rowHeight * static_cast<float>(names.size())));
    // An earlier move to the top may still be running; two at once would both write the position.
    zp::tween::KillTweensOf(content);
    // Back to the top, and no fling of the earlier list carries on.
    const zp::Ref<zp::Node> target(content);
    const zp::Ref<zp::ScrollRect> scroll(content->GetComponentInParent<zp::ScrollRect>());
    if (scroll) scroll->StopMovement();
    // Moves only y, from wherever the list stands to 0, reading x afresh at each step. Both
    // references are tested because the nodes may go while the move runs.
    zp::tween::Float(
        [target] { return target ? target->AnchoredPosition().y : 0.0f; },
        [target, scroll](float y) {
            if (target) target->SetAnchoredPosition(zp::Vec2(target->AnchoredPosition().x, y));
            if (scroll) scroll->StopMovement();
        },
        0.0f, kBackToTop)
        .SetTarget(content);
}

void AddressView::FillRows() {
    // Needs a waiting list, which Update checks. Moving it out and clearing m_pending makes each
    // list fill the rows once.
    const std::vector<std::string> names = std::move(*m_pending);
    m_pending.reset();
    const zp::Ref<AddressView> self(this);
    // Bounded by the rows as well, since copies may have failed or there may be no row template.
    for (std::size_t i = 0; i < names.size() && i < m_rows.size(); ++i) {
        zp::Node* row = m_rows[i].Get();
        if (!row) continue;
        row->SetActive(true);
        row->SetName(std::to_string(i));
        // Places the row's middle: row 0 at -50, row 1 at -150 for a height of 100. The last of 13
        // lands at -1250, half a row above the content's lower end.
        row->SetAnchoredPosition(zp::Vec2(0, -rowHeight * (static_cast<float>(i) + 0.5f)));
        if (zp::Text* text = ComponentEx::SeachTrs<zp::Text>(row, "Text")) text->text = names[i];
        ItemClick* item = row->GetComponent<ItemClick>();
        if (!item) item = row->AddComponent<ItemClick>();
        // Assigned rather than added, so a reused row reports each tap once.
        item->mClickAction = [self](int index) {
            if (self) self->OnItemClick(index);
        };
    }
}

void AddressView::Update() {
    // Filled before the visibility check, so rows switched on in this frame are also tested
    // against the viewport in it.
    if (m_pending) FillRows();
    ShowRowsInView();
    if (area && area->text != kChoose) Finish();
}

void AddressView::ShowRowsInView() {
    zp::Node* content = addContent.Get();
    zp::Node* viewport = content ? content->Parent() : nullptr;
    if (!viewport) return;
    // Rows whose middle lies outside the viewport are not drawn and take no taps: the list
    // never spills over the tabs or out of its card.
    const float low = viewport->TransformPoint(zp::Vec3(viewport->RectMin(), 0)).y;
    const float high = viewport->TransformPoint(zp::Vec3(viewport->RectMin() + viewport->RectSize(), 0)).y;
    for (const zp::Ref<zp::Node>& ref : m_rows) {
        zp::Node* row = ref.Get();
        if (!row || !row->ActiveSelf()) continue;
        auto* group = row->GetComponent<zp::CanvasGroup>();
        if (!group) group = row->AddComponent<zp::CanvasGroup>();
        const float y = row->WorldPosition().y;
        // Taking the smaller and larger value keeps the test right if a transform swaps the two
        // corners. With bounds of 100 and 700, a row at 690 shows and one at 710 does not.
        const bool inside = y >= std::min(low, high) && y <= std::max(low, high);
        // Faded rather than deactivated: the loop skips inactive rows, so one switched off here
        // would not come back when scrolled into view.
        group->alpha = inside ? 1.0f : 0.0f;
        group->blocksRaycasts = inside;
    }
}

void AddressView::Finish() {
    if (zp::InputField* field = InputCity.Get()) field->SetText(AddressText(m_Address));
    // Puts the finish signal back, so Update does not finish again on the old choice. m_Address
    // itself stays until the picker is next enabled.
    if (area) area->text = kChoose;
    GetNode()->SetActive(false);
}

std::string AddressView::AddressText(const AddressInfo& address) {
    std::string text = address.provinceName;
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        // The space goes in only between parts, so an empty province leaves none in front.
        if (!text.empty()) text += ' ';
        text += part;
    };
    // "广东省", "深圳市", "南山区" become "广东省 深圳市 南山区", while "北京市", "市辖区", "东城区" become "北京市 东城区".
    if (!IsStandInCity(address.cityName)) add(address.cityName);
    add(address.areaName);
    return text;
}
