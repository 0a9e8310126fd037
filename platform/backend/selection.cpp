#include "platform/backend/backend.h"

namespace pyxle::platform {
namespace {
const Backend* gBackend = &kHeadlessBackend;
} // namespace

const Backend& CurrentBackend() {
    return *gBackend;
}
void SelectBackend(const Backend& backend) {
    gBackend = &backend;
}

} // namespace pyxle::platform
