// The changed area of a frame in fewer, wider rectangles: records side by side in a band of
// rows become one rectangle, and rectangles of equal columns that meet end to end become one
// taller one. The pixels covered are exactly the records' pixels, each once.
#pragma once

#include "platform/windef.h"

#include <cstdint>

struct DirtyRect;

namespace changed_area {

// Lists with more records than this are taken record by record.
constexpr int32_t kMaxRecords = 128;
// No list of kMaxRecords records needs more: each record starting in a band adds at most one
// rectangle, each ending one at most two.
constexpr int32_t kMaxRuns = 3 * kMaxRecords;

// The rectangles covering the records of the list through `sentinel`, in no particular order;
// -1 when the list has more than kMaxRecords records or would need more than `capacity`.
int32_t Coalesce(const DirtyRect* sentinel, RECT* out, int32_t capacity);

// The joined rectangles of the last list asked for, kept until a different list is asked for,
// so that composing and presenting one frame join its records once.
class Joined {
public:
    // The rectangles for the list through `sentinel` and their number in `count`; null when
    // the list is too long to join.
    const RECT* Of(const DirtyRect* sentinel, int32_t* count);

private:
    bool Holds(const DirtyRect* sentinel) const;

    RECT records_[kMaxRecords];
    int32_t recordCount_ = -1; // -1: nothing held
    RECT runs_[kMaxRuns];
    int32_t runCount_ = 0;
};

} // namespace changed_area
