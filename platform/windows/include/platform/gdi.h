// GDI on Windows: the system's own.
#pragma once

#include "platform/windef.h"
