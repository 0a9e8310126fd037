/*
 * Defines ResetUser, which TestResetPlatform calls before ResetGdi, with an empty body.
 */
#include "platform/detail/reset.h"

namespace pyxle::platform {
void ResetUser() {}
} // namespace pyxle::platform
