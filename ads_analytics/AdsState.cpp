/*
 * Forgets the location name that the last ad request left behind.
 */
#include "ads_analytics/AdsState.h"

#include "ads_analytics/Ad_Location.h"

void ResetAdsState() { Ad_Location::showType.clear(); }
