// The video compression manager: opens the first decompressor that takes a handler code, the
// built-in ones first, and passes the calls on to it.
#include "platform/vfw/vfw_private.h"

namespace pyxle::platform::vfw {

namespace {

// Decompressors that a program added at start, tried after the built-in ones.
constexpr int kMaxAdded = 4;
DecompressorEntry gAdded[kMaxAdded];
int gAddedCount = 0;

Decompressor* FromHandle(HIC hic) {
    return reinterpret_cast<Decompressor*>(hic);
}

} // namespace

// An entry counts as known if its takes function is the same. Once kMaxAdded entries are in,
// further ones are dropped without notice.
void AddDecompressor(const DecompressorEntry& entry) {
    for (int i = 0; i < gAddedCount; i++)
        if (gAdded[i].takes == entry.takes) return;
    if (gAddedCount < kMaxAdded) gAdded[gAddedCount++] = entry;
}

} // namespace pyxle::platform::vfw

using namespace pyxle::platform::vfw;

HIC ICOpen(DWORD fccType, DWORD fccHandler, UINT wMode) {
    if (fccType != ICTYPE_VIDEO) return nullptr;
    if (wMode != ICMODE_DECOMPRESS && wMode != ICMODE_FASTDECOMPRESS) return nullptr;
    if (std::unique_ptr<Decompressor> d = MakeBuiltInDecompressor(fccHandler))
        return reinterpret_cast<HIC>(d.release());
    for (int i = 0; i < gAddedCount; i++)
        if (gAdded[i].takes(fccHandler))
            return reinterpret_cast<HIC>(gAdded[i].make(fccHandler).release());
    return nullptr;
}

LRESULT ICSendMessage(HIC hic, UINT msg, UINT_PTR dw1, UINT_PTR dw2) {
    Decompressor* d = FromHandle(hic);
    if (!d) return ICERR_BADHANDLE;
    return SendToDecompressor(*d, msg, reinterpret_cast<const BITMAPINFOHEADER*>(dw1),
                              reinterpret_cast<BITMAPINFOHEADER*>(dw2));
}

DWORD ICDecompress(HIC hic, DWORD, LPBITMAPINFOHEADER format, LPVOID data,
                   LPBITMAPINFOHEADER output, LPVOID bits) {
    Decompressor* d = FromHandle(hic);
    if (!d) return DWORD(ICERR_BADHANDLE);
    return DecompressFrame(*d, format, data, output, bits);
}

// Deleting null does nothing, so a null handle gets ICERR_OK too. Any other handle is invalid
// afterwards.
LRESULT ICClose(HIC hic) {
    delete FromHandle(hic);
    return ICERR_OK;
}
