// The video compression manager on Windows: the system's own (msvfw32), to which the
// platform adds its decompressors for the handlers the system has none for.
#pragma once

#include "platform/gdi.h"
#include "platform/mmsystem.h"

#include <vfw.h>
