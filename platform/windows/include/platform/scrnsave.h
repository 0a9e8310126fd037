// The screen-saver library on Windows: the system's entry, command-line modes and saver window,
// given by our own library (platform/windows/scrnsave/) in place of the SDK's, with the same
// callbacks and globals as on Linux.
#pragma once

#include "platform/scrnsave/library_api.h"
