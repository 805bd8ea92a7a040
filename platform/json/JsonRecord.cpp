/*
 * Words a decoding failure into the context's error and returns false, so decoders can return the
 * call itself.
 */
#include "platform/json/JsonRecord.h"

namespace zp::json::detail {
namespace {

// An empty path means the top-level value failed.
std::string At(const DecodeContext& ctx) { return ctx.path.empty() ? std::string() : ctx.path + ": "; }

} // namespace

bool Mismatch(DecodeContext& ctx, const char* expected, const Json& found) {
    ctx.error = At(ctx) + "expected " + expected + ", found " + TypeName(found);
    return false;
}

bool OutOfRange(DecodeContext& ctx, const char* type, const Json& found) {
    ctx.error = At(ctx) + "value " + WriteJsonText(found) + " is out of range for the " + type;
    return false;
}

} // namespace zp::json::detail
