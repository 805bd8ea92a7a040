// Whether the device can reach the network (carrier data or Wi-Fi/LAN).
#pragma once

class NetworkHelper {
public:
    // True when the network is reachable. Quick enough for the frame loop.
    static bool checkNetwork();
};
