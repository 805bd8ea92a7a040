/*
 * Keeps one program-wide holder, built on first use, whose factory makes a LocalAdMediation with
 * default options; both static accessors go through it.
 */
#include "platform/sdk/AdMediation.h"

#include "platform/sdk/AdMediationLocal.h"

namespace zp::sdk {
namespace {

CurrentInstance<AdMediation>& Instance() {
    static CurrentInstance<AdMediation> instance([] { return std::make_shared<LocalAdMediation>(); });
    return instance;
}

} // namespace

std::shared_ptr<AdMediation> AdMediation::Current() { return Instance().Get(); }

void AdMediation::SetCurrent(std::shared_ptr<AdMediation> service) { Instance().Set(std::move(service)); }

} // namespace zp::sdk
