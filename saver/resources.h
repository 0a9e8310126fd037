// The program's compiled-in resources.
#pragma once

// Makes the table of the program's resources those of its module (GetModuleHandleA(nullptr)),
// once; later calls do nothing. The FLIC animations are type "FLIC", ids 116, 118, 122, 124.
void RegisterSaverResources();
