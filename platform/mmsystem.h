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

// ---- Wave output
// One device: the samples of the sound's own format go to the backend's audio output, with
// the device's volume applied. With CALLBACK_WINDOW every finished buffer comes back as
// MM_WOM_DONE (wParam the device, lParam the header), noticed while the thread pumps messages.
struct HWAVEOUT__ {
    int unused;
};
typedef HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;
typedef uintptr_t DWORD_PTR;

#define WAVE_MAPPER ((UINT)-1)
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_QUERY 0x0001
#define CALLBACK_NULL 0x00000000
#define CALLBACK_WINDOW 0x00010000

#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34

#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD

#define WHDR_DONE 0x00000001
#define WHDR_PREPARED 0x00000002
#define WHDR_BEGINLOOP 0x00000004
#define WHDR_ENDLOOP 0x00000008
#define WHDR_INQUEUE 0x00000010

// Formats in WAVEOUTCAPS.dwFormats: rate 1 (11025 Hz), 2 (22050), 4 (44100); Mono or Stereo;
// 08 or 16 bits.
#define WAVE_FORMAT_1M08 0x00000001
#define WAVE_FORMAT_1S08 0x00000002
#define WAVE_FORMAT_1M16 0x00000004
#define WAVE_FORMAT_1S16 0x00000008
#define WAVE_FORMAT_2M08 0x00000010
#define WAVE_FORMAT_2S08 0x00000020
#define WAVE_FORMAT_2M16 0x00000040
#define WAVE_FORMAT_2S16 0x00000080
#define WAVE_FORMAT_4M08 0x00000100
#define WAVE_FORMAT_4S08 0x00000200
#define WAVE_FORMAT_4M16 0x00000400
#define WAVE_FORMAT_4S16 0x00000800

#define WAVECAPS_PITCH 0x0001
#define WAVECAPS_PLAYBACKRATE 0x0002
#define WAVECAPS_VOLUME 0x0004
#define WAVECAPS_LRVOLUME 0x0008

// The format record of a sound; in files it is read field by field, never laid over bytes.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize; // bytes of extra format information that follow the record
};
typedef WAVEFORMATEX* LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
typedef WAVEOUTCAPSA* LPWAVEOUTCAPSA;

UINT waveOutGetNumDevs();
// deviceId a device number or WAVE_MAPPER; size the caller's record size.
MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size);
// Plays 8- and 16-bit PCM of 1 to 8 channels at 1 kHz to 384 kHz whose block size is one
// sample of every channel; WAVERR_BADFORMAT for anything else. With WAVE_FORMAT_QUERY only
// says whether the format would play.
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// Fails with WAVERR_STILLPLAYING while buffers are queued (waveOutReset returns them).
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
// Queues a prepared buffer; the samples are taken at once (the volume applied to them).
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Stops playback and marks every queued buffer done (each still comes back as MM_WOM_DONE).
MMRESULT waveOutReset(HWAVEOUT device);
// The volume: left in the low word, right in the high word, 0xFFFF full. The device may be
// an open device or a device number (the machine's one output has one volume).
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
