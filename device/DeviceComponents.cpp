#include "device/DeviceComponents.h"

#include "device/debugBats.h"

void RegisterDeviceComponents() { RegisterDebugBatsComponent(); }
