/*
 * Passes on the platform monitor's answer and keeps no state.
 */
#include "device/NetworkHelper.h"

#include "platform/sdk/NetworkMonitor.h"

bool NetworkHelper::checkNetwork() { return zp::sdk::NetworkMonitor::Reachable(); }
