// Makes the ad facade's scene components known to node templates, so that the start scene
// can carry them: "AdManager" and "NativeBase".
#pragma once

void RegisterAdsComponents();
