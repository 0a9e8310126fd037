// The frame loop's pacing as figures: how many frames began, their mean and longest period.
// With PYXLE_REPORT_FRAMES=1 in the environment the loop writes them to standard error when it
// ends, for measuring only.
#pragma once

#include "platform/windef.h"

#include <string>

class FramePacing {
public:
    // A frame began at this tick count.
    void NoteStart(DWORD tick);

    // "N frames, mean period M ms, longest L ms" (M with one decimal; 0 without two frames).
    std::string Summary() const;

private:
    unsigned long frames_ = 0;
    DWORD last_ = 0;
    unsigned long long total_ = 0; // ms from the first start to the last
    DWORD longest_ = 0;
};

// Whether PYXLE_REPORT_FRAMES=1 asks for the report (read once).
bool FrameReportWanted();

// Writes "pyxle: " and the pacing's summary as one line to standard error.
void WriteFrameReport(const FramePacing& pacing);
