// What the platform does in every Windows program before main: offers its decompressors to the
// system's video compression manager for the handlers the system has none for.
#include "platform/windows/vfw/install.h"

namespace {

const bool gDecompressorsOffered = (pyxle::platform::vfw::OfferOwnDecompressors(), true);

} // namespace
