/*
 * Registers a SQLite file layer that sits on top of the default one and holds back the small
 * appends to write-ahead log files. SQLite opens a file through vfsOpen, which puts a LogFile in
 * front of the underlying file's own state and hands out kMethods, so later calls on that file
 * arrive at the wrappers here. For a log file xWrite collects contiguous bytes, flushLog sends
 * them on, and calls that depend on the file's content or size flush first. For other files the
 * wrappers only forward. g_base and g_vfs are set once by InstallWalWriteBuffer and shared by the
 * connections.
 */
#include "platform/WalWriteBuffer.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWalHeaderBytes = 32;
constexpr int kFrameHeaderBytes = 24;
// The plain unix file layer writes at most 128 KiB - 1 bytes per call (it masks
// larger sizes): a gathered piece stays below that.
constexpr int kBufferBytes = 64 * 1024;

// Filled before g_vfs is registered, so the wrappers may use it without testing for null.
sqlite3_vfs* g_base = nullptr;   // the file layer underneath
sqlite3_vfs g_vfs;

// SQLite knows only the head, which must stay the first member for the cast in asLog to hold. The
// gathered bytes stand for the file range from start to start + used; used is 0 when nothing
// waits.
struct LogFile {
    sqlite3_file head;       // pMethods: ours (null when the open failed)
    sqlite3_file* base;      // the file underneath, stored right after this struct
    bool gathering;          // a log file
    // Owned by this struct: allocated in vfsOpen for a log file, freed in xClose. Null for other
    // files and after a failed allocation.
    char* buffer;
    int used;
    sqlite3_int64 start;     // file offset of buffer[0]
    bool commitPageNext;     // the last write was the header of a commit frame
};

LogFile* asLog(sqlite3_file* f) { return reinterpret_cast<LogFile*>(f); }
sqlite3_file* baseOf(sqlite3_file* f) { return asLog(f)->base; }

// Sends the waiting bytes with one write. The buffer counts as empty afterwards whatever the
// result, so callers pass the code on for SQLite to learn of a failure.
int flushLog(LogFile* f)
{
    if (f->used == 0)
        return SQLITE_OK;
    const int rc = f->base->pMethods->xWrite(f->base, f->buffer, f->used, f->start);
    f->used = 0;
    return rc;
}

int logFlushFirst(sqlite3_file* file)
{
    LogFile* f = asLog(file);
    return f->gathering ? flushLog(f) : SQLITE_OK;
}

// A frame header commits when its "database size after commit" field, bytes
// 4-7, is not zero.
bool commitsTransaction(const void* header)
{
    const auto* b = static_cast<const unsigned char*>(header);
    return (b[4] | b[5] | b[6] | b[7]) != 0;
}

// The flush needs the file still open, so it comes first. The file is closed and the buffer freed
// even when the flush fails, and the flush's error is reported ahead of the close's.
int xClose(sqlite3_file* file)
{
    LogFile* f = asLog(file);
    int rc = f->gathering ? flushLog(f) : SQLITE_OK;
    const int closed = f->base->pMethods->xClose(f->base);
    std::free(f->buffer);
    f->buffer = nullptr;
    return rc != SQLITE_OK ? rc : closed;
}

int xRead(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset)
{
    if (const int rc = logFlushFirst(file); rc != SQLITE_OK)
        return rc;
    return baseOf(file)->pMethods->xRead(baseOf(file), out, amount, offset);
}

// With 4096-byte pages a frame takes 24 + 4096 = 4120 bytes. Fifteen frames fill 61800 bytes and
// the sixteenth header makes 61824; its page would pass 65536, so those 61824 bytes go out first
// and the page begins a new piece.
int xWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    LogFile* f = asLog(file);
    if (!f->gathering)
        return f->base->pMethods->xWrite(f->base, data, amount, offset);
    // An empty buffer accepts any offset and takes it as its new start; otherwise only the byte
    // right after the gathered ones continues the piece.
    const bool append = f->used == 0 || offset == f->start + f->used;
    if (!append || f->used + amount > kBufferBytes) {
        if (const int rc = flushLog(f); rc != SQLITE_OK)
            return rc;
    }
    if (!append || amount > kBufferBytes || !f->buffer) {
        // A rewrite of earlier frames (or a piece too large) goes straight out.
        f->commitPageNext = false;
        return f->base->pMethods->xWrite(f->base, data, amount, offset);
    }
    if (f->used == 0)
        f->start = offset;
    std::memcpy(f->buffer + f->used, data, size_t(amount));
    f->used += amount;
    // flushLog leaves this flag alone, so a commit header that went out ahead of its page for lack
    // of room still makes the page go out at once.
    if (f->commitPageNext) {
        // The committing frame is complete: it reaches the file before SQLite
        // tells other connections of the commit.
        f->commitPageNext = false;
        return flushLog(f);
    }
    // The size is tested first, which keeps commitsTransaction from reading past the end of a
    // shorter piece. The offset test excludes the log's own header at the start of the file.
    f->commitPageNext = amount == kFrameHeaderBytes && offset >= kWalHeaderBytes && commitsTransaction(data);
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (const int rc = logFlushFirst(file); rc != SQLITE_OK)
        return rc;
    return baseOf(file)->pMethods->xTruncate(baseOf(file), size);
}

int xSync(sqlite3_file* file, int flags)
{
    if (const int rc = logFlushFirst(file); rc != SQLITE_OK)
        return rc;
    return baseOf(file)->pMethods->xSync(baseOf(file), flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* size)
{
    if (const int rc = logFlushFirst(file); rc != SQLITE_OK)
        return rc;
    return baseOf(file)->pMethods->xFileSize(baseOf(file), size);
}

int xLock(sqlite3_file* file, int lock) { return baseOf(file)->pMethods->xLock(baseOf(file), lock); }
int xUnlock(sqlite3_file* file, int lock) { return baseOf(file)->pMethods->xUnlock(baseOf(file), lock); }
int xCheckReservedLock(sqlite3_file* file, int* out)
{
    return baseOf(file)->pMethods->xCheckReservedLock(baseOf(file), out);
}

int xFileControl(sqlite3_file* file, int op, void* arg)
{
    if (const int rc = logFlushFirst(file); rc != SQLITE_OK)
        return rc;
    return baseOf(file)->pMethods->xFileControl(baseOf(file), op, arg);
}

int xSectorSize(sqlite3_file* file) { return baseOf(file)->pMethods->xSectorSize(baseOf(file)); }
int xDeviceCharacteristics(sqlite3_file* file)
{
    return baseOf(file)->pMethods->xDeviceCharacteristics(baseOf(file));
}

// kMethods announces version 3 for each file, so the shared-memory and mapping wrappers check for
// themselves what the file underneath offers.
int xShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
{
    sqlite3_file* b = baseOf(file);
    if (b->pMethods->iVersion < 2 || !b->pMethods->xShmMap)
        return SQLITE_IOERR_SHMMAP;
    return b->pMethods->xShmMap(b, region, size, extend, out);
}

int xShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    sqlite3_file* b = baseOf(file);
    if (b->pMethods->iVersion < 2 || !b->pMethods->xShmLock)
        return SQLITE_IOERR_SHMLOCK;
    return b->pMethods->xShmLock(b, offset, n, flags);
}

void xShmBarrier(sqlite3_file* file)
{
    sqlite3_file* b = baseOf(file);
    if (b->pMethods->iVersion >= 2 && b->pMethods->xShmBarrier)
        b->pMethods->xShmBarrier(b);
}

int xShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* b = baseOf(file);
    if (b->pMethods->iVersion < 2 || !b->pMethods->xShmUnmap)
        return SQLITE_OK;
    return b->pMethods->xShmUnmap(b, deleteFlag);
}

// A null page together with SQLITE_OK makes SQLite fall back on xRead, which flushes first. A
// mapped view of a log file would miss the bytes still in the buffer.
int xFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    sqlite3_file* b = baseOf(file);
    if (asLog(file)->gathering || b->pMethods->iVersion < 3 || !b->pMethods->xFetch) {
        *out = nullptr;   // read through xRead instead
        return SQLITE_OK;
    }
    return b->pMethods->xFetch(b, offset, amount, out);
}

int xUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    sqlite3_file* b = baseOf(file);
    if (b->pMethods->iVersion < 3 || !b->pMethods->xUnfetch)
        return SQLITE_OK;
    return b->pMethods->xUnfetch(b, offset, page);
}

const sqlite3_io_methods kMethods = {
    3,         xClose,      xRead,       xWrite,          xTruncate,  xSync,
    xFileSize, xLock,       xUnlock,     xCheckReservedLock, xFileControl, xSectorSize,
    xDeviceCharacteristics, xShmMap,     xShmLock,        xShmBarrier, xShmUnmap, xFetch,
    xUnfetch,
};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    LogFile* f = asLog(file);
    std::memset(f, 0, sizeof(LogFile));
    f->base = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = g_base->xOpen(g_base, name, f->base, flags, outFlags);
    // An open that reports success but sets no methods is turned into SQLITE_CANTOPEN, since the
    // wrappers call through base->pMethods without a test.
    if (rc != SQLITE_OK || !f->base->pMethods) {
        f->head.pMethods = nullptr;   // nothing to close
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->gathering = (flags & SQLITE_OPEN_WAL) != 0;
    if (f->gathering)
        f->buffer = static_cast<char*>(std::malloc(kBufferBytes));   // none: writes go straight through
    f->head.pMethods = &kMethods;
    return SQLITE_OK;
}

// The layer-wide calls pass g_base rather than their own first argument, because the layer
// underneath may find its own data through that pointer.
int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return g_base->xDelete(g_base, name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int vfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_base->xFullPathname(g_base, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void vfsDlError(sqlite3_vfs*, int size, char* out) { g_base->xDlError(g_base, size, out); }
void (*vfsDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_base->xDlSym(g_base, handle, symbol);
}
void vfsDlClose(sqlite3_vfs*, void* handle) { g_base->xDlClose(g_base, handle); }
int vfsRandomness(sqlite3_vfs*, int size, char* out) { return g_base->xRandomness(g_base, size, out); }
int vfsSleep(sqlite3_vfs*, int micro) { return g_base->xSleep(g_base, micro); }
int vfsCurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int vfsGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_base->xGetLastError ? g_base->xGetLastError(g_base, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); }
int vfsSetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return g_base->xSetSystemCall(g_base, name, call);
}
sqlite3_syscall_ptr vfsGetSystemCall(sqlite3_vfs*, const char* name) { return g_base->xGetSystemCall(g_base, name); }
const char* vfsNextSystemCall(sqlite3_vfs*, const char* name) { return g_base->xNextSystemCall(g_base, name); }

}  // namespace

namespace zk {

bool InstallWalWriteBuffer()
{
    // The initializer runs once even when several threads call at the same time, and later calls
    // return its stored result, false included.
    static const bool installed = [] {
        // This lookup must come before the registration: afterwards the default would be g_vfs
        // itself and the calls would forward to themselves.
        g_base = sqlite3_vfs_find(nullptr);
        // xCurrentTimeInt64 exists from version 2 on, and its wrapper forwards without a test.
        if (!g_base || g_base->iVersion < 2)
            return false;
        std::memset(&g_vfs, 0, sizeof g_vfs);
        g_vfs.iVersion = g_base->iVersion >= 3 ? 3 : 2;
        // SQLite allocates this much for each open file: the LogFile, then the state of the file
        // underneath, where vfsOpen points base.
        g_vfs.szOsFile = int(sizeof(LogFile)) + g_base->szOsFile;
        g_vfs.mxPathname = g_base->mxPathname;
        g_vfs.zName = "zk-log-gathering";
        g_vfs.xOpen = vfsOpen;
        g_vfs.xDelete = vfsDelete;
        g_vfs.xAccess = vfsAccess;
        g_vfs.xFullPathname = vfsFullPathname;
        g_vfs.xDlOpen = vfsDlOpen;
        g_vfs.xDlError = vfsDlError;
        g_vfs.xDlSym = vfsDlSym;
        g_vfs.xDlClose = vfsDlClose;
        g_vfs.xRandomness = vfsRandomness;
        g_vfs.xSleep = vfsSleep;
        g_vfs.xCurrentTime = vfsCurrentTime;
        g_vfs.xGetLastError = vfsGetLastError;
        g_vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        if (g_vfs.iVersion >= 3) {
            g_vfs.xSetSystemCall = vfsSetSystemCall;
            g_vfs.xGetSystemCall = vfsGetSystemCall;
            g_vfs.xNextSystemCall = vfsNextSystemCall;
        }
        // SQLite keeps the pointer it is given, so g_vfs has to stay in place for the life of the
        // process.
        return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
    }();
    return installed;
}

}  // namespace zk
