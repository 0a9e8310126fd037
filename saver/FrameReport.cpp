// Figures of the frame loop's pacing, and the line that reports them.
#include "saver/FrameReport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void FramePacing::NoteStart(DWORD tick) {
    if (frames_ > 0) {
        DWORD period = tick - last_; // unsigned: a wrap of the tick count costs nothing
        total_ += period;
        if (period > longest_) longest_ = period;
    }
    last_ = tick;
    frames_++;
}

std::string FramePacing::Summary() const {
    double mean = frames_ > 1 ? double(total_) / double(frames_ - 1) : 0.0;
    char line[128];
    std::snprintf(line, sizeof line, "%lu frames, mean period %.1f ms, longest %lu ms", frames_,
                  mean, static_cast<unsigned long>(longest_));
    return line;
}

bool FrameReportWanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("PYXLE_REPORT_FRAMES");
        return value && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

void WriteFrameReport(const FramePacing& pacing) {
    std::fprintf(stderr, "pyxle: %s\n", pacing.Summary().c_str());
}
