// The machine's own decompressors and how an open one answers the video compression manager's
// messages: shared by our manager and, on Windows, by the driver through which the system's
// manager reaches them.
#include "platform/vfw/vfw_private.h"

namespace pyxle::platform::vfw {

namespace {

const DecompressorEntry kBuiltIn[] = {
    {TakesRle8, MakeRle8Decompressor},
    {TakesDib, MakeDibDecompressor},
};

// Whether the decompressor reads `input` and, where an output is given, makes that 8-bit
// picture of the same size from it.
bool Takes(const Decompressor& d, const BITMAPINFOHEADER* input, const BITMAPINFOHEADER* output) {
    return d.Reads(input) && (!output || (IsEightBitOutput(output) && SameSize(input, output)));
}

} // namespace

std::unique_ptr<Decompressor> MakeBuiltInDecompressor(DWORD handler) {
    for (const DecompressorEntry& e : kBuiltIn)
        if (e.takes(handler)) return e.make(handler);
    return nullptr;
}

LRESULT SendToDecompressor(Decompressor& d, UINT msg, const BITMAPINFOHEADER* input,
                           BITMAPINFOHEADER* output) {
    switch (msg) {
    case ICM_DECOMPRESS_QUERY:
        if (!input) return ICERR_BADPARAM;
        return Takes(d, input, output) ? ICERR_OK : ICERR_BADFORMAT;
    case ICM_DECOMPRESS_BEGIN: {
        d.begun = false;
        if (!input || !output) return ICERR_BADPARAM;
        if (!Takes(d, input, output)) return ICERR_BADFORMAT;
        LRESULT result = d.Begin(input, output);
        d.begun = result == ICERR_OK;
        return result;
    }
    case ICM_DECOMPRESS_GET_PALETTE:
        if (!input || !output) return ICERR_BADPARAM;
        return d.GetPalette(input, output);
    case ICM_DECOMPRESS_END:
        d.begun = false;
        return ICERR_OK;
    default:
        return ICERR_UNSUPPORTED;
    }
}

DWORD DecompressFrame(Decompressor& d, const BITMAPINFOHEADER* format, const void* data,
                      const BITMAPINFOHEADER* output, void* bits) {
    if (!d.begun || !format || !output || !bits) return DWORD(ICERR_BADPARAM);
    // The formats may have changed since the beginning; only what was agreed is decoded.
    if (!Takes(d, format, output) || d.Begin(format, output) != ICERR_OK)
        return DWORD(ICERR_BADFORMAT);
    return d.Decompress(format, static_cast<const uint8_t*>(data), output,
                        static_cast<uint8_t*>(bits));
}

} // namespace pyxle::platform::vfw
