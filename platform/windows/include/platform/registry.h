// The current user's registry on Windows: the system's own (advapi32).
#pragma once

#include "platform/windef.h"
