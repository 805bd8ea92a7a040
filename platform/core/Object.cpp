/*
 * Gives each object a unique number and a shared life record, cleared on destruction so handles
 * read null.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace zp {
namespace {
std::atomic<std::uint64_t> g_nextInstanceId{1};
}

Object::Object() : m_life(std::make_shared<detail::Life>()), m_instanceId(g_nextInstanceId.fetch_add(1)) {
    m_life->object = this;
}

Object::~Object() { m_life->object = nullptr; }

} // namespace zp
