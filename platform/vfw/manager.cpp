// The video compression manager: opens the first decompressor that takes a handler code and
// passes the calls on to it.
#include "platform/vfw/vfw_private.h"

namespace pyxle::platform::vfw {

namespace {

const DecompressorEntry kBuiltIn[] = {
    {TakesRle8, MakeRle8Decompressor},
    {TakesDib, MakeDibDecompressor},
};

// Decompressors that a program added at start, tried after the built-in ones.
constexpr int kMaxAdded = 4;
DecompressorEntry gAdded[kMaxAdded];
int gAddedCount = 0;

Decompressor* FromHandle(HIC hic) {
    return reinterpret_cast<Decompressor*>(hic);
}

// Whether the decompressor reads `input` and, where an output is given, makes that 8-bit
// picture of the same size from it.
bool Takes(const Decompressor& d, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) {
    return d.Reads(input) && (!output || (IsEightBitOutput(output) && SameSize(input, output)));
}

} // namespace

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
    for (const DecompressorEntry& e : kBuiltIn)
        if (e.takes(fccHandler)) return reinterpret_cast<HIC>(e.make(fccHandler).release());
    for (int i = 0; i < gAddedCount; i++)
        if (gAdded[i].takes(fccHandler))
            return reinterpret_cast<HIC>(gAdded[i].make(fccHandler).release());
    return nullptr;
}

LRESULT ICSendMessage(HIC hic, UINT msg, UINT_PTR dw1, UINT_PTR dw2) {
    Decompressor* d = FromHandle(hic);
    if (!d) return ICERR_BADHANDLE;
    auto* input = reinterpret_cast<const BITMAPINFOHEADER*>(dw1);
    auto* output = reinterpret_cast<BITMAPINFOHEADER*>(dw2);
    switch (msg) {
    case ICM_DECOMPRESS_QUERY:
        if (!input) return ICERR_BADPARAM;
        return Takes(*d, input, output) ? ICERR_OK : ICERR_BADFORMAT;
    case ICM_DECOMPRESS_BEGIN: {
        d->begun = false;
        if (!input || !output) return ICERR_BADPARAM;
        if (!Takes(*d, input, output)) return ICERR_BADFORMAT;
        LRESULT result = d->Begin(input, output);
        d->begun = result == ICERR_OK;
        return result;
    }
    case ICM_DECOMPRESS_GET_PALETTE:
        if (!input || !output) return ICERR_BADPARAM;
        return d->GetPalette(input, output);
    case ICM_DECOMPRESS_END:
        d->begun = false;
        return ICERR_OK;
    default:
        return ICERR_UNSUPPORTED;
    }
}

DWORD ICDecompress(HIC hic, DWORD, LPBITMAPINFOHEADER format, LPVOID data,
                   LPBITMAPINFOHEADER output, LPVOID bits) {
    Decompressor* d = FromHandle(hic);
    if (!d) return DWORD(ICERR_BADHANDLE);
    if (!d->begun || !format || !output || !bits) return DWORD(ICERR_BADPARAM);
    // The formats may have changed since the beginning; only what was agreed is decoded.
    if (!Takes(*d, format, output) || d->Begin(format, output) != ICERR_OK)
        return DWORD(ICERR_BADFORMAT);
    return d->Decompress(format, static_cast<const uint8_t*>(data), output,
                         static_cast<uint8_t*>(bits));
}

LRESULT ICClose(HIC hic) {
    delete FromHandle(hic);
    return ICERR_OK;
}
