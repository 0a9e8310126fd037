// The BI_RLE8 writer: runs and literal stretches of a row, delta escapes over what a frame
// keeps of the one before.
#include "writers/Rle8Writer.h"

#include <algorithm>

namespace rle8 {

namespace {

// Encodes a picture from its bottom row up. Encode decides which parts of each row need coding,
// and PutRun turns each such part into runs and literal stretches. With a previous picture, equal
// rows and longer equal stretches become cursor moves, so the decoder must still hold that
// picture. Both pictures must have the same size.
void PutRun(std::vector<uint8_t>& out, const std::vector<uint8_t>& row, size_t from, size_t to) {
    size_t x = from;
    while (x < to) {
        size_t run = 1;
        while (x + run < to && run < 255 && row[x + run] == row[x]) run++;
        if (run >= 2 || to - x < 3) {
            out.push_back(uint8_t(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // A literal stretch up to the next run of two or more.
        size_t n = 0;
        while (x + n < to && n < 255 && !(x + n + 1 < to && row[x + n] == row[x + n + 1])) n++;
        // Literal counts below 3 are escape codes, so one pixel goes out as a run of one and the
        // scan resumes after it: 5 6 6 6 becomes 01 05 03 06.
        if (n < 3) {
            out.push_back(1);
            out.push_back(row[x]);
            x++;
            continue;
        }
        out.push_back(0);
        out.push_back(uint8_t(n));
        out.insert(out.end(), row.begin() + long(x), row.begin() + long(x + n));
        // Literals fill whole 16-bit words: 1 2 3 becomes 00 03 01 02 03 00.
        if (n & 1) out.push_back(0);
        x += n;
    }
}

} // namespace

std::vector<uint8_t> Encode(const Picture& picture, const Picture* previous) {
    std::vector<uint8_t> out;
    size_t height = picture.size();
    size_t skippedRows = 0;
    for (size_t line = 0; line < height; line++) {
        const std::vector<uint8_t>& row = picture[height - 1 - line];
        const std::vector<uint8_t>* before = previous ? &(*previous)[height - 1 - line] : nullptr;
        // Unchanged rows are only counted here. Those at the top of the picture never get a delta,
        // as the end of picture follows.
        if (before && *before == row) {
            skippedRows++;
            continue;
        }
        // A delta moves at most 255 rows, so 300 skipped rows take two, of 255 and 45.
        while (skippedRows > 0) { // delta down, from x 0
            size_t dy = skippedRows < 255 ? skippedRows : 255;
            out.insert(out.end(), {0, 2, 0, uint8_t(dy)});
            skippedRows -= dy;
        }
        size_t x = 0;
        while (x < row.size()) {
            if (before) {
                size_t same = 0;
                while (x + same < row.size() && same < 255 && row[x + same] == (*before)[x + same])
                    same++;
                // The delta itself takes four bytes, so shorter equal stretches are coded as
                // pixels.
                if (same >= 4) {
                    out.insert(out.end(), {0, 2, uint8_t(same), 0});
                    x += same;
                    continue;
                }
            }
            size_t end = x + 1;
            if (before) {
                while (end < row.size() && row[end] != (*before)[end]) end++;
                // Takes in up to three pixels after the change, so that a short equal gap does not
                // split the span.
                if (end < row.size()) end = std::min(row.size(), end + 3);
            } else {
                end = row.size();
            }
            PutRun(out, row, x, end);
            x = end;
        }
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

} // namespace rle8
