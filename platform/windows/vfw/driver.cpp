// Our decompressors as a driver of the system's video compression manager, installed as a
// function for the handler codes they read, where they come before the system's own: the
// engine begins decompression before it asks for the movie's colours and decodes every frame
// without flags, and the system's run-length decompressor (Wine's, at least) maps the colour
// indexes to the output's table at that beginning and redraws the pixels a delta frame skips,
// so its frames differ from Linux's. Other compressions (Cinepak, Video 1) are the system's.
#include "platform/vfw/vfw_private.h"
#include "platform/windows/vfw/install.h"

#include <cwchar>
#include <iterator>

namespace pyxle::platform::vfw {

namespace {

// The handler codes of AVI streams that our decompressors read; the first is the one that an
// empty code stands for (OpenDecompressor).
constexpr DWORD kOwnHandlers[] = {
    mmioFOURCC('D', 'I', 'B', ' '),
    mmioFOURCC('R', 'A', 'W', ' '),
    mmioFOURCC('M', 'R', 'L', 'E'),
};

bool IsDecompressMode(DWORD mode) {
    return mode == ICMODE_DECOMPRESS || mode == ICMODE_FASTDECOMPRESS || mode == ICMODE_QUERY;
}

// What ICGetInfo and the system's list of decompressors say of ours.
LRESULT GetInfo(DWORD handler, ICINFO* info, LPARAM size) {
    if (!info || size < LPARAM(sizeof(ICINFO))) return 0;
    *info = ICINFO{};
    info->dwSize = sizeof(ICINFO);
    info->fccType = ICTYPE_VIDEO;
    info->fccHandler = handler;
    info->dwVersion = 1;
    info->dwVersionICM = ICVERSION;
    std::swprintf(info->szName, std::size(info->szName), L"Pyxle");
    std::swprintf(info->szDescription, std::size(info->szDescription), L"Pyxle decompressor");
    return sizeof(ICINFO);
}

// An open decompressor and the handler code it was opened for; its address is the driver id.
struct Instance {
    DWORD handler;
    std::unique_ptr<Decompressor> decompressor;
};

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR driver, UINT msg, LPARAM lParam1, LPARAM lParam2) {
    auto* instance = reinterpret_cast<Instance*>(id);
    switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
        return 1;
    case DRV_OPEN: {
        auto* open = reinterpret_cast<ICOPEN*>(lParam2);
        // Only decompression is offered: no settings, no compression.
        if (!open || open->fccType != ICTYPE_VIDEO || !IsDecompressMode(open->dwFlags)) return 0;
        std::unique_ptr<Decompressor> made = MakeBuiltInDecompressor(open->fccHandler);
        if (!made) return 0;
        open->dwError = ICERR_OK;
        return LRESULT(new Instance{open->fccHandler, std::move(made)});
    }
    case DRV_CLOSE:
        delete instance;
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0;
    }
    if (msg < DRV_USER) return DefDriverProc(id, driver, msg, lParam1, lParam2);
    if (!instance) return ICERR_BADHANDLE;
    switch (msg) {
    case ICM_GETINFO:
        return GetInfo(instance->handler, reinterpret_cast<ICINFO*>(lParam1), lParam2);
    case ICM_DECOMPRESS: {
        auto* frame = reinterpret_cast<const ICDECOMPRESS*>(lParam1);
        if (!frame) return ICERR_BADPARAM;
        // The answer is an error code of 32 bits, negative, or ICERR_OK.
        return LONG(DecompressFrame(*instance->decompressor, frame->lpbiInput, frame->lpInput,
                                    frame->lpbiOutput, frame->lpOutput));
    }
    default:
        return SendToDecompressor(*instance->decompressor, msg,
                                  reinterpret_cast<const BITMAPINFOHEADER*>(lParam1),
                                  reinterpret_cast<BITMAPINFOHEADER*>(lParam2));
    }
}

} // namespace

HIC OpenDecompressor(DWORD fccType, DWORD fccHandler, UINT wMode) {
    if (fccHandler == 0) fccHandler = kOwnHandlers[0];
    return (ICOpen)(fccType, fccHandler, wMode);
}

void OfferOwnDecompressors() {
    for (DWORD handler : kOwnHandlers)
        ICInstall(ICTYPE_VIDEO, handler, LPARAM(DriverProc), nullptr, ICINSTALL_FUNCTION);
}

} // namespace pyxle::platform::vfw
