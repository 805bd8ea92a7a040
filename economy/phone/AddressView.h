// The district picker of the shipping address: three tabs (province, city, district) over a
// list of rows. Tapping a province lists its cities, a city its districts, a district ends the
// choice: the picker hides and writes the address into the input field "InputCity" beside it.
// It starts blank each time it shows.
#pragma once

#include "economy/AddressRecords.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Template.h"

#include <optional>
#include <string>
#include <vector>

namespace zp {
class InputField;
class Node;
class Text;
}

class AddressView : public zp::Component {
public:
    static constexpr const char* kChoose = "请选择";

    // Where the rows come from, set on the skin: the template holding the row and the row's
    // node name in it. Rows are copies of that node; it stays a model only.
    std::string itemSkin;
    std::string itemName;
    // The height of a row in the list.
    float rowHeight = 100;

    enum class ListKind { Province, City, Area };

    // What the player has chosen so far.
    AddressInfo m_Address;
    std::vector<CityInfo> m_Citys;
    ListKind m_List = ListKind::Province;

    zp::Ref<zp::Node> addContent;
    zp::Ref<zp::Text> provice, city, area;
    zp::Ref<zp::InputField> InputCity;

    // The tabs' taps: list the provinces, the chosen province's cities, the chosen city's districts.
    void showProvinceItem();
    void showCityItem();
    void showAreaItem();
    // A row's tap, with the row's index.
    void OnItemClick(int index);

    // The address as "InputCity" shows it: province, city and district between spaces; the
    // official list's stand-in cities of the municipalities ("市辖区", "县") are left out.
    static std::string AddressText(const AddressInfo& address);

    void OnEnable() override;
    void Update() override;

private:
    void FindParts();
    void StartBlank();
    void ShowList(ListKind kind, const std::vector<std::string>& names);
    void FillRows();
    void ShowRowsInView();
    void Finish();
    // Shows the tab with its text, underlined or not; hides it when `shown` is false.
    static void SetTab(zp::Text* tab, bool shown, const std::string& text, bool underlined);

    bool m_found = false;
    std::optional<zp::NodeTemplate> m_row;
    std::vector<zp::Ref<zp::Node>> m_rows;
    // The names the rows take on the frame after a list was asked for.
    std::optional<std::vector<std::string>> m_pending;
};
