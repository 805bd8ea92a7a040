/*
 * Registers the backend's three scene components by calling each one's own registration function.
 */
#include "backend/BackendComponents.h"

#include "backend/HttpWithdrawal.h"
#include "backend/OtherHttpClient.h"
#include "backend/SdkData.h"

void RegisterBackendComponents() {
    RegisterSdkDataComponent();
    RegisterHttpWithdrawalComponent();
    RegisterOtherHttpClientComponent();
}
