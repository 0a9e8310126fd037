// Multimedia services: the millisecond clock and the buffered file service.
#pragma once

#include "platform/windef.h"

#include <cstdio> // SEEK_SET, SEEK_CUR, SEEK_END

typedef DWORD FOURCC;
typedef LONG MMRESULT;
typedef char* HPSTR;

#define mmioFOURCC(c0, c1, c2, c3)                                                                 \
    ((FOURCC)(BYTE)(c0) | ((FOURCC)(BYTE)(c1) << 8) | ((FOURCC)(BYTE)(c2) << 16) |                 \
     ((FOURCC)(BYTE)(c3) << 24))

DWORD timeGetTime();

// ---- Buffered file service
#define MMSYSERR_NOERROR 0
#define MMIOERR_BASE 256
#define MMIOERR_FILENOTFOUND (MMIOERR_BASE + 1)
#define MMIOERR_OUTOFMEMORY (MMIOERR_BASE + 2)
#define MMIOERR_CANNOTOPEN (MMIOERR_BASE + 3)
#define MMIOERR_CANNOTCLOSE (MMIOERR_BASE + 4)
#define MMIOERR_CANNOTREAD (MMIOERR_BASE + 5)
#define MMIOERR_CANNOTWRITE (MMIOERR_BASE + 6)
#define MMIOERR_CANNOTSEEK (MMIOERR_BASE + 7)
#define MMIOERR_CANNOTEXPAND (MMIOERR_BASE + 8)
#define MMIOERR_UNBUFFERED (MMIOERR_BASE + 10)
#define MMIOERR_INVALIDFILE (MMIOERR_BASE + 16)

#define MMIO_READ 0x00000000
#define MMIO_WRITE 0x00000001
#define MMIO_READWRITE 0x00000002
#define MMIO_CREATE 0x00001000
#define MMIO_ALLOCBUF 0x00010000

// The service's buffer state, handed to the caller by mmioGetInfo for direct access.
struct MMIOINFO {
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;    // size of the buffer
    HPSTR pchBuffer;   // start of the buffer
    HPSTR pchNext;     // next byte to read
    HPSTR pchEndRead;  // one past the last valid byte
    HPSTR pchEndWrite; // one past the last byte that may be written
    LONG lBufOffset;   // file offset of pchBuffer
    LONG lDiskOffset;  // file offset where the next read from the file starts
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
typedef MMIOINFO* LPMMIOINFO;

// Opens a regular file; null when it cannot be opened or is no regular file.
HMMIO mmioOpenA(LPSTR name, LPMMIOINFO info, DWORD flags);
MMRESULT mmioClose(HMMIO handle, UINT flags);
// Moves the file position that the next read or write starts from; the new offset, or -1.
LONG mmioSeek(HMMIO handle, LONG offset, int origin);
// Makes `buffer` (size bytes, owned by the caller) the service's buffer, empty; a null buffer
// with a size gives the service a buffer of its own, size 0 none.
MMRESULT mmioSetBuffer(HMMIO handle, LPSTR buffer, LONG size, UINT flags);
MMRESULT mmioGetInfo(HMMIO handle, LPMMIOINFO info, UINT flags);
MMRESULT mmioSetInfo(HMMIO handle, const MMIOINFO* info, UINT flags);
// MMIO_READ: fills the buffer from its start with the next bytes of the file.
MMRESULT mmioAdvance(HMMIO handle, LPMMIOINFO info, UINT flags);
// Writes straight to the file at its position; the bytes written, or -1.
LONG mmioWrite(HMMIO handle, const char* source, LONG count);
