// The platform's own decompressors on Windows.
#pragma once

namespace pyxle::platform::vfw {

// Installs our decompressors in the system's video compression manager for the handler codes
// they read, ahead of the system's own for those codes.
void OfferOwnDecompressors();

} // namespace pyxle::platform::vfw
