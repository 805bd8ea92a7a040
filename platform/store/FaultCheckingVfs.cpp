/*
 * Puts a layer of its own between SQLite and the default file layer, so that writes can be made to
 * fail on request. Registration happens once and records the default layer as the one to wrap.
 * Opening a file places a small header in front of the wrapped layer's own file object, and later
 * calls on that file find the wrapped object through the header. A write asks for a set fault
 * first; reads, locks, syncs and the rest are passed straight on.
 */
#include "platform/store/FaultCheckingVfs.h"

#include "platform/store/FileIO.h"

#include <sqlite3.h>

#include <cerrno>
#include <mutex>

namespace zp::detail {
namespace {

constexpr const char* kName = "zephyra-write-faults";

// Our part of an open file; the wrapped layer's own part follows it in the same allocation.
struct CheckedFile {
    // Must stay the first member: SQLite hands back a pointer to it, which the functions below
    // cast to CheckedFile.
    sqlite3_file base;
    // Points into the same allocation, kHeader bytes on, so it is not freed on its own.
    sqlite3_file* real;
    const char* name;  // SQLite keeps it valid until xClose; null for its temporary files
};

// Keeps the wrapped layer's part correctly aligned after ours.
constexpr int kHeader = static_cast<int>((sizeof(CheckedFile) + 15) / 16 * 16);

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<CheckedFile*>(file)->real; }
// The wrapped layer, put into pAppData at registration.
sqlite3_vfs* Real(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// Closes only the wrapped part; the memory of both parts belongs to SQLite.
int Close(sqlite3_file* file) {
    sqlite3_file* real = Real(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}
int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    if (const char* name = reinterpret_cast<CheckedFile*>(file)->name) {
        // ENOSPC becomes SQLITE_FULL, another error such as EIO becomes SQLITE_IOERR_WRITE.
        // Nothing reaches the wrapped file in either case. Journal and WAL files carry names
        // beside the database, so a fault set on the folder covers them too.
        if (const int fault = WriteFault::For(name)) return fault == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}
// Not subject to faults: cutting a file goes through even while writes to it are failing.
int Truncate(sqlite3_file* file, sqlite3_int64 size) { return Real(file)->pMethods->xTruncate(Real(file), size); }
int Sync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Real(file)->pMethods->xFileSize(Real(file), size); }
int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }
int Unlock(sqlite3_file* file, int level) { return Real(file)->pMethods->xUnlock(Real(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
    return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) { return Real(file)->pMethods->xFileControl(Real(file), op, arg); }
int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Real(file)->pMethods->xDeviceCharacteristics(Real(file)); }
// The four shared memory functions stand only in the tables for versions 2 and 3. A version 1
// file's method table ends before these members, so they must not be reached for one.
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    return Real(file)->pMethods->xShmMap(Real(file), page, size, extend, out);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
    return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return Real(file)->pMethods->xShmUnmap(Real(file), deleteFlag); }
// This and Unfetch stand only in the version 3 table, for the same reason.
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
    return Real(file)->pMethods->xUnfetch(Real(file), offset, pointer);
}

// One table per version the wrapped file may speak: SQLite only calls what its version offers.
const sqlite3_io_methods* MethodsFor(int version) {
    // Static because an open file keeps a pointer to its table until it is closed.
    static const sqlite3_io_methods tables[3] = {
        {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
         DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {2, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
         DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, nullptr, nullptr},
        {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl, SectorSize,
         DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch},
    };
    // Version 2 gives index 1. A version above 3 is offered as 3, since there are no functions
    // here for later members.
    const int index = version < 1 ? 0 : version > 3 ? 2 : version - 1;
    return &tables[index];
}

// SQLite passes `file` as a block of szOsFile bytes, enough for our header and the wrapped part.
int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* real = Real(vfs);
    auto* checked = reinterpret_cast<CheckedFile*>(file);
    // With 8-byte pointers the header takes 24 bytes, which kHeader rounds up to 32, so the
    // wrapped part begins at byte 32.
    checked->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kHeader);
    // Cleared first, so that an open which fails before setting the methods is not taken for one
    // that set them.
    checked->real->pMethods = nullptr;
    checked->name = name;
    // The same name pointer has to go on, not a copy: SQLite can look up URI parameters stored
    // behind the name.
    const int rc = real->xOpen(real, name, checked->real, flags, outFlags);
    // A file the wrapped layer left without methods must be left without ours: SQLite then
    // does not close it.
    file->pMethods = checked->real->pMethods ? MethodsFor(checked->real->pMethods->iVersion) : nullptr;
    return rc;
}
// Here and in the functions below the wrapped layer is passed as the first argument in place of
// ours, because its functions expect their own object.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) { return Real(vfs)->xDelete(Real(vfs), name, syncDir); }
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Real(vfs)->xAccess(Real(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Real(vfs)->xFullPathname(Real(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Real(vfs)->xDlOpen(Real(vfs), name); }
void DlError(sqlite3_vfs* vfs, int size, char* out) { Real(vfs)->xDlError(Real(vfs), size, out); }
// The declaration reads: a function taking a layer, a library handle and a symbol name that
// returns a pointer to a function.
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Real(vfs)->xDlSym(Real(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) { Real(vfs)->xDlClose(Real(vfs), handle); }
int Randomness(sqlite3_vfs* vfs, int size, char* out) { return Real(vfs)->xRandomness(Real(vfs), size, out); }
int Sleep(sqlite3_vfs* vfs, int microseconds) { return Real(vfs)->xSleep(Real(vfs), microseconds); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Real(vfs)->xCurrentTime(Real(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int size, char* out) { return Real(vfs)->xGetLastError(Real(vfs), size, out); }
// This and the three system call functions have no null check, because registration installs each
// only when the wrapped layer has it.
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Real(vfs)->xCurrentTimeInt64(Real(vfs), out);
}
int SetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    return Real(vfs)->xSetSystemCall(Real(vfs), name, call);
}
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs* vfs, const char* name) {
    return Real(vfs)->xGetSystemCall(Real(vfs), name);
}
const char* NextSystemCall(sqlite3_vfs* vfs, const char* name) { return Real(vfs)->xNextSystemCall(Real(vfs), name); }

} // namespace

// The outcome of the first call is kept: if it could not register, later calls return null as well
// without trying again.
const char* FaultCheckingVfsName() {
    static sqlite3_vfs vfs{};
    static const char* registered = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        // The system call members exist only from version 3 on, and the checks below read them
        // from the wrapped layer.
        if (!real || real->iVersion < 3) return;
        vfs.iVersion = 3;
        // SQLite allocates this much for each file; without the wrapped layer's share its part
        // would run past the end of the block.
        vfs.szOsFile = kHeader + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = kName;
        vfs.pAppData = real;
        vfs.xOpen = Open;
        vfs.xDelete = Delete;
        vfs.xAccess = Access;
        vfs.xFullPathname = FullPathname;
        vfs.xDlOpen = DlOpen;
        vfs.xDlError = DlError;
        vfs.xDlSym = DlSym;
        vfs.xDlClose = DlClose;
        vfs.xRandomness = Randomness;
        vfs.xSleep = Sleep;
        vfs.xCurrentTime = CurrentTime;
        vfs.xGetLastError = GetLastError;
        // Optional ones stay missing when the wrapped layer lacks them.
        vfs.xCurrentTimeInt64 = real->xCurrentTimeInt64 ? CurrentTimeInt64 : nullptr;
        vfs.xSetSystemCall = real->xSetSystemCall ? SetSystemCall : nullptr;
        vfs.xGetSystemCall = real->xGetSystemCall ? GetSystemCall : nullptr;
        vfs.xNextSystemCall = real->xNextSystemCall ? NextSystemCall : nullptr;
        // The 0 leaves the default layer in place for connections that do not ask for this one by
        // name.
        if (sqlite3_vfs_register(&vfs, 0) == SQLITE_OK) registered = kName;
    });
    // Needs no lock: call_once returns only after the registering call has finished, and nothing
    // writes the pointer later.
    return registered;
}

} // namespace zp::detail
