#include "platform/detail/reset.h"

namespace pyxle::platform {
void ResetRegistry() {}
} // namespace pyxle::platform
