/*
 * Gathers the registration calls of three device components behind one function.
 */
#include "device/DeviceComponents.h"

#include "device/SdkAll.h"
#include "device/Tools.h"
#include "device/debugBats.h"

void RegisterDeviceComponents() {
    RegisterDebugBatsComponent();
    RegisterSdkAllComponent();
    RegisterToolsComponent();
}
