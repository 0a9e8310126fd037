// What the headless backend records instead of showing or playing it, as its test hooks
// answer it.
#pragma once

#include "platform/windef.h"

#include <cstdint>
#include <string>
#include <vector>

// A message box, recorded instead of shown.
struct RecordedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    uint32_t type;
};

// A buffer written to the recording device.
struct RecordedWaveWrite {
    uint32_t output; // one number per open of the device
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
    std::vector<uint8_t> samples; // as the output got them, the volume applied
};
