// Multimedia services on Windows: the system's own (winmm).
#pragma once

#include "platform/windef.h"

#include <mmsystem.h>
