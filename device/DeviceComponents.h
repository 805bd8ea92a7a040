// Makes the device layer's components known to node templates ("debugBats").
#pragma once

void RegisterDeviceComponents();
