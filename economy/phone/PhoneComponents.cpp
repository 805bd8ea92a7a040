/*
 * Makes the draw's pieces creatable by name: the panel through the panel registry, and the address
 * picker through the template registry, with a reader that fills its three settings from JSON.
 */
#include "economy/phone/PhoneComponents.h"

#include "economy/phone/AddressView.h"
#include "economy/phone/Panel_Phone.h"
#include "shell/panels/PanelRegistry.h"

#include "platform/core/Template.h"

void RegisterPhoneComponents() {
    PanelRegistry::Register<Panel_Phone>("Panel_Phone");
    zp::ComponentRegistry::Global().Register<AddressView>(
        "AddressView", [](AddressView& view, const nlohmann::json& j, zp::TemplateContext& ctx) {
            ctx.Read(j, "itemSkin", view.itemSkin);
            ctx.Read(j, "itemName", view.itemName);
            ctx.Read(j, "rowHeight", view.rowHeight);
        });
}
