/*
 * Defines the GDI reset as an empty function that changes nothing.
 */
#include "platform/detail/reset.h"

namespace pyxle::platform {
void ResetGdi() {}
} // namespace pyxle::platform
