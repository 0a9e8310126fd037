/*
 * Two independent pointers, swapped by the selectors, back the getters.
 */
#include "platform/backend/backend.h"

namespace pyxle::platform {
namespace {
const Backend* gBackend = &kHeadlessBackend;
const AudioBackend* gAudio = &kHeadlessAudio;
} // namespace

const Backend& CurrentBackend() {
    return *gBackend;
}
void SelectBackend(const Backend& backend) {
    // Keeps the address, not a copy: the object must outlive its use here.
    gBackend = &backend;
}

const AudioBackend& CurrentAudio() {
    return *gAudio;
}
void SelectAudio(const AudioBackend& audio) {
    gAudio = &audio;
}

} // namespace pyxle::platform
