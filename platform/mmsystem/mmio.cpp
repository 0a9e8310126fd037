// The buffered file service (mmio) over POSIX files.
#include "platform/mmsystem.h"
#include "platform/mmsystem/mmsystem_private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace pyxle::platform::mmsystem {

// Reads and writes name their offsets (pread, pwrite): the file's place is lDiskOffset, never
// the descriptor's own position.
struct MmioFile {
    int fd = -1;
    // The master copy of the buffer state. The logical position is lBufOffset + (pchNext -
    // pchBuffer), while lDiskOffset is where the next transfer with the file starts.
    MMIOINFO info{};
    char* ownBuffer = nullptr; // a buffer the service allocated itself
};

// The files now open. A handle is valid only while its pointer is in this set.
std::unordered_set<MmioFile*>& OpenFiles() {
    static std::unordered_set<MmioFile*> files;
    return files;
}

void CloseFile(MmioFile* file) {
    ::close(file->fd);
    // Frees only the service's own buffer; one passed to mmioSetBuffer stays with the caller.
    std::free(file->ownBuffer);
    // ResetMmsystem closes files until the set is empty, so this erase is what ends its loop.
    OpenFiles().erase(file);
    delete file;
}

namespace {

MmioFile* Find(HMMIO handle) {
    auto* file = reinterpret_cast<MmioFile*>(handle);
    // The handle is compared as a pointer and not dereferenced, so null or a closed file's handle
    // simply gives null.
    return OpenFiles().count(file) ? file : nullptr;
}

void EmptyBuffer(MMIOINFO& info, LONG offset) {
    // Without a buffer all the pointers become null, their difference is 0, and the logical
    // position is lBufOffset alone.
    info.pchNext = info.pchEndRead = info.pchBuffer;
    info.pchEndWrite = info.pchBuffer ? info.pchBuffer + info.cchBuffer : nullptr;
    info.lBufOffset = offset;
    info.lDiskOffset = offset;
}

} // namespace
} // namespace pyxle::platform::mmsystem

using namespace pyxle::platform::mmsystem;

HMMIO mmioOpenA(LPSTR name, LPMMIOINFO info, DWORD flags) {
    auto fail = [info](UINT error) {
        if (info) info->wErrorRet = error;
        return HMMIO(nullptr);
    };
    if (!name) return fail(MMIOERR_CANNOTOPEN);
    int mode = O_RDONLY;
    // MMIO_READ is 0 and cannot be tested as a bit, so reading is the default; READWRITE wins when
    // both write bits are set.
    if (flags & MMIO_READWRITE)
        mode = O_RDWR;
    else if (flags & MMIO_WRITE)
        mode = O_WRONLY;
    if (flags & MMIO_CREATE) mode |= O_CREAT | O_TRUNC;
    // Non-blocking open so that a FIFO or device cannot hang the caller; only regular files
    // are accepted.
    int fd = ::open(name, mode | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return fail(errno == ENOENT ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return fail(MMIOERR_INVALIDFILE);
    }
    auto* file = new MmioFile;
    file->fd = fd;
    file->info.dwFlags = flags;
    file->info.hmmio = HMMIO(file);
    OpenFiles().insert(file);
    if (info) info->wErrorRet = 0;
    return HMMIO(file);
}

MMRESULT mmioClose(HMMIO handle, UINT) {
    MmioFile* file = Find(handle);
    if (!file) return MMIOERR_CANNOTCLOSE;
    CloseFile(file);
    return MMSYSERR_NOERROR;
}

LONG mmioSeek(HMMIO handle, LONG offset, int origin) {
    MmioFile* file = Find(handle);
    if (!file) return -1;
    MMIOINFO& info = file->info;
    int64_t base;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        // Counts from the byte the caller has reached, not from the end of the read-ahead. With
        // 1024 bytes buffered from offset 4096 and 100 consumed, the base is 4196, though
        // lDiskOffset is 5120.
        base = int64_t(info.lBufOffset) + (info.pchNext - info.pchBuffer);
        break;
    case SEEK_END: {
        struct stat st {};
        if (::fstat(file->fd, &st) != 0) return -1;
        base = st.st_size;
        break;
    }
    default:
        return -1;
    }
    int64_t target = base + offset;
    // The sum is 64-bit, so a target that does not fit a LONG is refused here and the old position
    // stays. A target past the end of the file is accepted.
    if (target < 0 || target > INT32_MAX) return -1;
    EmptyBuffer(info, LONG(target));
    return LONG(target);
}

MMRESULT mmioSetBuffer(HMMIO handle, LPSTR buffer, LONG size, UINT) {
    MmioFile* file = Find(handle);
    if (!file) return MMIOERR_CANNOTEXPAND;
    if (size < 0) return MMIOERR_OUTOFMEMORY;
    MMIOINFO& info = file->info;
    // Worked out first, because the pointers it depends on are replaced below.
    LONG position = LONG(int64_t(info.lBufOffset) + (info.pchNext - info.pchBuffer));
    char* own = nullptr;
    if (!buffer && size > 0) {
        // Allocated before the old buffer is freed, so that a failure leaves the file as it was.
        own = static_cast<char*>(std::malloc(size_t(size)));
        if (!own) return MMIOERR_OUTOFMEMORY;
    }
    std::free(file->ownBuffer);
    file->ownBuffer = own;
    info.pchBuffer = buffer ? buffer : own;
    // A null buffer with size 0 ends with no buffer at all, and mmioAdvance then answers
    // MMIOERR_UNBUFFERED.
    info.cchBuffer = info.pchBuffer ? size : 0;
    // Bytes read ahead are dropped: the file goes back to the logical position.
    EmptyBuffer(info, position);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO handle, LPMMIOINFO info, UINT) {
    MmioFile* file = Find(handle);
    if (!file || !info) return MMIOERR_INVALIDFILE;
    *info = file->info;
    return MMSYSERR_NOERROR;
}

// Takes over nothing but pchNext. A position outside the valid bytes is ignored, and the call
// still succeeds.
MMRESULT mmioSetInfo(HMMIO handle, const MMIOINFO* info, UINT) {
    MmioFile* file = Find(handle);
    if (!file || !info) return MMIOERR_INVALIDFILE;
    MMIOINFO& own = file->info;
    // Only the read position may move, and only inside the valid bytes.
    if (info->pchNext >= own.pchBuffer && info->pchNext <= own.pchEndRead)
        own.pchNext = info->pchNext;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO handle, LPMMIOINFO info, UINT flags) {
    MmioFile* file = Find(handle);
    if (!file) return MMIOERR_INVALIDFILE;
    MMIOINFO& own = file->info;
    if (!own.pchBuffer || own.cchBuffer <= 0) return MMIOERR_UNBUFFERED;
    if (flags != MMIO_READ) return MMIOERR_CANNOTWRITE;
    // The next stretch starts where the file stands: after the bytes read so far.
    LONG offset = own.lDiskOffset;
    LONG got = 0;
    MMRESULT result = MMSYSERR_NOERROR;
    // Offsets are 32-bit: nothing is read beyond 2 GiB.
    LONG room = LONG(std::min<int64_t>(own.cchBuffer, int64_t(INT32_MAX) - offset));
    // pread may return less than asked, so it repeats until the buffer is full, the file ends or
    // an error comes.
    while (got < room) {
        ssize_t n = ::pread(file->fd, own.pchBuffer + got, size_t(room - got), off_t(offset) + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = MMIOERR_CANNOTREAD;
            break;
        }
        // The end of the file is no error: the caller sees it as pchNext equal to pchEndRead.
        if (n == 0) break;
        got += LONG(n);
    }
    // Also done after a read error, so the bytes that did arrive stay usable. With a 1024-byte
    // buffer and a 1500-byte file, successive calls get 1024, 476 and 0 bytes, and lDiskOffset
    // goes to 1024, 1500 and 1500.
    own.pchNext = own.pchBuffer;
    own.pchEndRead = own.pchBuffer + got;
    own.lBufOffset = offset;
    own.lDiskOffset = offset + got;
    if (info) *info = own;
    return result;
}

LONG mmioWrite(HMMIO handle, const char* source, LONG count) {
    MmioFile* file = Find(handle);
    if (!file || count < 0 || (count > 0 && !source)) return -1;
    MMIOINFO& info = file->info;
    LONG offset = info.lDiskOffset;
    LONG done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(file->fd, source + done, size_t(count - done), off_t(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += LONG(n);
    }
    // A write cut short reports the bytes that got through; -1 means that none did. A count of 0
    // returns 0.
    if (done == 0 && count > 0) return -1;
    // The buffered bytes stay where they are; the file now stands after the written ones.
    info.lDiskOffset = offset + done;
    return done;
}
