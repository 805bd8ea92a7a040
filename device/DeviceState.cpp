/*
 * Turns logging back on, undoing an earlier LogUtil::setLogDebug(false).
 */
#include "device/DeviceState.h"

#include "device/LogUtil.h"

void ResetDeviceState() { LogUtil::isLog = true; }
