// The program's compiled-in resources.
#pragma once

#include "platform/kernel.h"

#include <cstddef>

// Makes the table of the program's resources those of its module (GetModuleHandleA(nullptr)),
// once; later calls do nothing. The FLIC animations are type "FLIC", ids 116, 118, 122, 124.
void RegisterSaverResources();
// Every resource of the program, as RegisterSaverResources gives them to the module; the
// Windows build writes its resource script from these.
const ResourceEntry* SaverResourceTable(size_t* count);
