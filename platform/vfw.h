// The video compression manager: decompressors chosen by a four-character handler code, each
// turning one compressed frame at a time into an 8-bit DIB.
#pragma once

#include "platform/gdi.h"
#include "platform/mmsystem.h"
#include "platform/windef.h"

// An open decompressor; opaque, as the other handles.
struct HIC__ {
    int unused;
};
typedef struct HIC__* HIC;

#define ICTYPE_VIDEO mmioFOURCC('v', 'i', 'd', 'c')

#define ICMODE_COMPRESS 1
#define ICMODE_DECOMPRESS 2
#define ICMODE_FASTDECOMPRESS 3

#define ICERR_OK 0L
#define ICERR_UNSUPPORTED -1L
#define ICERR_BADFORMAT -2L
#define ICERR_BADPARAM -6L
#define ICERR_BADHANDLE -8L
#define ICERR_BADIMAGESIZE -201L

#define ICM_USER 0x4000
#define ICM_DECOMPRESS_QUERY (ICM_USER + 11)
#define ICM_DECOMPRESS_BEGIN (ICM_USER + 12)
#define ICM_DECOMPRESS_END (ICM_USER + 14)
#define ICM_DECOMPRESS_GET_PALETTE (ICM_USER + 30)

// Null when no decompressor of this machine takes the type, the handler and the mode.
HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode);
// ICM_DECOMPRESS_QUERY (dw1 the compressed format, dw2 an output format or 0 for any):
// ICERR_OK when the decompressor reads that format, ICERR_BADFORMAT otherwise.
// ICM_DECOMPRESS_BEGIN (dw1 the compressed format, dw2 the output format): ICERR_OK when the
// decompressor makes that output from that input. ICM_DECOMPRESS_GET_PALETTE: writes the
// movie's colours into the table that follows the output header; answers their number, or
// ICERR_UNSUPPORTED. ICM_DECOMPRESS_END: ICERR_OK.
LRESULT ICSendMessage(HIC hic, UINT msg, UINT_PTR dw1, UINT_PTR dw2);
// Decodes one frame of format->biSizeImage bytes at `data` into `bits`, laid out as `output`
// says, after a successful ICM_DECOMPRESS_BEGIN of those formats. ICERR_BADIMAGESIZE: the
// frame holds fewer bytes than its picture needs; what it holds was decoded.
DWORD ICDecompress(HIC hic, DWORD flags, LPBITMAPINFOHEADER format, LPVOID data,
                   LPBITMAPINFOHEADER output, LPVOID bits);
LRESULT ICClose(HIC hic);
