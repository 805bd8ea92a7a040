/*
 * Walks once through the platform, the shell and the game's folders and lets each enter its own
 * types in the program's registries. Nothing is kept or returned here: what a call adds is found
 * later through shared registries, as with RegisterAudioComponents(), which puts AudioSource and
 * its template reader into ComponentRegistry::Global().
 */
#include "game/GameComponents.h"

#include "ads_analytics/AdsComponents.h"
#include "backend/BackendComponents.h"
#include "board/BoardComponents.h"
#include "device/DeviceComponents.h"
#include "economy/EconomyComponents.h"
#include "economy/phone/PhoneComponents.h"
#include "economy/lottery/LotteryComponents.h"
#include "economy/egg/EggComponents.h"
#include "economy/redpacket/RedPacketComponents.h"
#include "economy/redrain/RedRainComponents.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "economy/withdrawscreens/WithdrawScreensComponents.h"
#include "screens/ScreenComponents.h"
#include "shell/base/ShellBaseComponents.h"
#include "shell/controls/ControlComponents.h"
#include "shell/tweens/TweenComponents.h"
#include "shell/views/ViewComponents.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/UiComponents.h"

void RegisterGameComponents() {
    zp::RegisterPhysicsComponents();
    zp::RegisterUiComponents();
    zp::RegisterAudioComponents();
    // The platform's own types stand before this point; the shell's folders follow, and the game's
    // folders begin with the board, so lower layers register before those built on them.
    RegisterControlComponents();
    RegisterTweenComponents();
    RegisterViewComponents();
    RegisterShellBaseComponents();
    RegisterBoardComponents();
    RegisterDeviceComponents();
    RegisterEconomyComponents();
    RegisterWithdrawComponents();
    RegisterRedPacketComponents();
    RegisterPhoneComponents();
    RegisterLotteryComponents();
    RegisterEggComponents();
    RegisterRedRainComponents();
    RegisterWithdrawScreenComponents();
    RegisterScreenComponents();
    RegisterAdsComponents();
    RegisterBackendComponents();
}
