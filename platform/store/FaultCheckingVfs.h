// The SQLite file layer the preference store opens its database through: the system's own,
// with every write first asking WriteFault, so that a test can fail the store's writes as a
// full disk fails them (SQLITE_FULL from inside a real transaction) and clear the fault again.
#pragma once

namespace zp::detail {

// The name to pass to sqlite3_open_v2, registered on first use (not as the default); null when
// SQLite has no file layer to wrap, in which case the default one serves.
const char* FaultCheckingVfsName();

} // namespace zp::detail
