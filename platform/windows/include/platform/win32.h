// Every area of the platform at once.
#pragma once

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/mmsystem.h"
#include "platform/registry.h"
#include "platform/user.h"
#include "platform/vfw.h"
#include "platform/windef.h"
