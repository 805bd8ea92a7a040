/*
 * Fills the component registry, UI and tween types first, so that templates can name "TipsView".
 */
#include "shell/views/ViewComponents.h"

#include "shell/tweens/TweenComponents.h"
#include "shell/views/TipsView.h"

#include "platform/core/Template.h"
#include "platform/ui/UiComponents.h"

void RegisterViewComponents() {
    zp::RegisterUiComponents();
    RegisterTweenComponents();
    zp::ComponentRegistry::Global().Register<TipsView>("TipsView");
}
