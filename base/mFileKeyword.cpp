// The keyword-line reader for text files.
#include "base/mFile.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int kLookAhead = 160;
constexpr int kMaxRun = 80; // the longest comment, word or value that one step passes over

bool IsLineEnd(int c) {
    return c == '\n' || c == '\r' || c == '\0';
}
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || IsLineEnd(c);
}
bool IsDelimiter(int c) {
    return c == '=' || IsSpace(c);
}

} // namespace

int32_t mFile::ReadKeyword(const char* const* table) {
    if (!info->isOpen || !table) return -1;
    // The reader writes into what it reads: a memory stream reads through its own copy.
    if (info->inMemory && info->area == memData) {
        uint8_t* end = info->endRead;
        info->endRead = info->cur; // the copy starts at the read pointer
        RefillMemory(nullptr);
        if (info->area == memData) { // no copy could be made
            info->endRead = end;
            return -1;
        }
    }
    for (;;) {
        Ensure(kLookAhead);
        uint8_t* p = info->cur;
        if (!p || (info->bufEnd > info->endRead && p >= info->endRead)) return -1;
        // Text ends at the valid bytes, and a NUL can always be written at `limit`.
        uint8_t* limit = info->endRead < info->bufEnd ? info->endRead : info->bufEnd - 1;
        if (p >= limit) return -1;
        auto at = [limit](const uint8_t* q) -> int { return q < limit ? *q : 0; };

        if (at(p) == '/' && at(p + 1) == '/') {
            uint8_t* q = p;
            for (int n = 0; n < kMaxRun && !IsLineEnd(at(q)); n++) q++;
            info->cur = q;
            continue;
        }

        int32_t found = -1;
        size_t length = 0;
        for (int32_t i = 0; table[i] && table[i][0]; i++) {
            const char* keyword = table[i];
            size_t j = 0;
            while (keyword[j] && std::toupper(at(p + j)) == uint8_t(keyword[j])) j++;
            if (keyword[j] == '\0' && (keyword[0] == ':' || IsDelimiter(at(p + j)))) {
                found = i;
                length = j;
                break;
            }
        }

        if (found < 0) {
            uint8_t* q = p;
            for (int n = 0; n < kMaxRun && !IsSpace(at(q)); n++) q++;
            for (int n = 0; n < kMaxRun && q < limit && IsSpace(*q); n++) q++;
            info->cur = q;
            continue;
        }

        uint8_t* q = p + length;
        for (int n = 0; n < kMaxRun && q < limit && (*q == '=' || *q == ' ' || *q == '\t'); n++)
            q++;
        info->cur = q;
        for (int n = 0; n < kMaxRun && q < limit && !IsLineEnd(*q); n++) q++;
        *q = '\0';
        return found;
    }
}
