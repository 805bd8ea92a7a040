/*
 * Fills the panel, scene and component registries, so that dialogs, the loading scene and template
 * components can be created from their names. Panels and the scene need only a name and a class.
 * PrivacyAgreement also brings a reader that turns JSON fields of the template into button
 * references through ReadButton. The registered strings are the link to callers and templates, so
 * they have to stay in step with the names used there.
 */
#include "screens/ScreenComponents.h"

#include "screens/Download.h"
#include "screens/Main.h"
#include "screens/NoticeHttp.h"
#include "screens/Panel_FirstTree.h"
#include "screens/Panel_GameSite.h"
#include "screens/Panel_Gold.h"
#include "screens/Panel_LevelUp.h"
#include "screens/Panel_Notice.h"
#include "screens/Panel_PassCheckpoint.h"
#include "screens/Panel_Restart.h"
#include "screens/Panel_SignIn.h"
#include "screens/Panel_SkyCart.h"
#include "screens/Panel_Version.h"
#include "screens/PrivacyAgreement.h"
#include "screens/RemoveData.h"
#include "screens/Scene_Load.h"
#include "screens/SignInData.h"

#include "shell/panels/PanelRegistry.h"
#include "shell/views/SceneRegistry.h"

#include "platform/core/Template.h"
#include "platform/ui/Button.h"

namespace {

// A button of the template by node path; a node without one is an error of the template.
zp::Button* ReadButton(zp::TemplateContext& ctx, const nlohmann::json& j, std::string_view key) {
    zp::Node* node = ctx.ReadNode(j, key);
    // Nothing is reported here for a null node; the Fail below covers only a node that exists but
    // carries no Button.
    if (!node) return nullptr;
    auto* button = node->GetComponent<zp::Button>();
    if (!button) ctx.Fail("field '" + std::string(key) + "': node '" + node->Name() + "' has no Button");
    return button;
}

} // namespace

// Also the loading scene (scene registry) and the start scene's consent and launch components
// (template registry).
void RegisterScreenComponents() {
    // The string is the lookup key, not the class name: a class can be renamed freely, while a
    // changed string breaks whoever opens the panel by it.
    PanelRegistry::Register<Panel_GameSite>("Panel_GameSite");
    PanelRegistry::Register<Panel_LevelUp>("Panel_LevelUp");
    PanelRegistry::Register<Panel_PassCheckpoint>("Panel_PassCheckpoint");
    PanelRegistry::Register<Panel_Restart>("Panel_Restart");
    PanelRegistry::Register<Panel_Version>("Panel_Version");
    PanelRegistry::Register<Panel_Notice>("Panel_Notice");
    PanelRegistry::Register<Panel_SkyCart>("Panel_SkyCart");
    PanelRegistry::Register<Panel_SignIn>("Panel_SignIn");
    PanelRegistry::Register<Panel_FirstTree>("Panel_FirstTree");
    PanelRegistry::Register<Panel_Gold>("Panel_Gold");
    SceneRegistry::Register<Scene_Load>("Scene_Load");

    auto& registry = zp::ComponentRegistry::Global();
    registry.Register<PrivacyAgreement>(
        "PrivacyAgreement", [](PrivacyAgreement& p, const nlohmann::json& j, zp::TemplateContext& ctx) {
            // An absent field leaves its reference as it was, empty by default, and is no error. A
            // field that is present goes through ReadButton, which reports a node without a
            // Button. The four fields are independent, so a template may give only some of them.
            if (j.contains("Quit")) p.Quit = ReadButton(ctx, j, "Quit");
            if (j.contains("Yes")) p.Yes = ReadButton(ctx, j, "Yes");
            if (j.contains("one")) p.one = ReadButton(ctx, j, "one");
            if (j.contains("two")) p.two = ReadButton(ctx, j, "two");
        });
    // These components are registered without a reader, so no template fields are mapped for them
    // here. RemoveData, for one, finds its buttons by node path in Awake.
    registry.Register<Main>("Main");
    registry.Register<Download>("Download");
    registry.Register<RemoveData>("RemoveData");
    registry.Register<SignInData>("SignInData");
    RegisterNoticeHttpComponent();
}
