/*
 * Turns a class id and an error code into a caption and a text and passes both to one process-wide
 * sink, a modal message box until SetReportSink installs another. ReportError and ReportWarning
 * only fix the severity and go on through the virtual Report, so an override of Report receives
 * both. Report looks up each string in the resource module, if one is set, and falls back to the
 * tables here.
 */
#include "base/mObject.h"

#include "platform/kernel.h"
#include "platform/user.h"

#include <cstring>

HINSTANCE gResourceInstance = nullptr;
HINSTANCE gWindowInstance = nullptr;
int32_t gStringIdBase = 4400;

namespace {

// Indexed by class id, so the order must follow the enum in the header: entry 13 is "mSprite" for
// kClassSprite.
const char* const kClassNames[] = {
    "mObject",      "mBitmap",    "mDirector",   "mFile",     "mImage",
    "mImageBitmap", "mImageBMP",  "mImageFlic",  "mImageAVI", "mRenderer",
    "mRenderSolid", "mRenderBMP", "mRenderFlic", "mSprite",   "mSpriteImage",
    "mAudioWAV",    "mScript",    "mImagePCX",   "mImageDCX", "mSpriteGroup",
};

// Indexed by error code in the same way. Entry 0 is empty, which lets Report show a detail alone
// for kErrNone.
const char* const kMessages[] = {
    "",
    "Out of memory",
    "Mem lock error",
    "No WinG support",
    "Can't get a DC",
    "File open error",
    "File read error",
    "File write error",
    "File seek error",
    "File type error",
    "File not closed",
    "Bitmap error",
    "Bad frame header",
    "Bad chunk type",
    "Not implemented",
    "Not tested",
    "Bad rectangle",
    "Still in use",
    "Label doesn't exist",
    "Missing parameter",
    "Value out of range",
    "Bad ProgInst Value",
};

constexpr uint32_t kClassCount = sizeof(kClassNames) / sizeof(kClassNames[0]);
constexpr uint32_t kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);
constexpr int kLookupSize = 40; // a string resource gives at most 39 characters

// Copies at most `limit` characters of `text` to `out`, always ending it with a NUL.
void CopyLimited(char* out, const char* text, size_t limit) {
    // strnlen reads no further than `limit`, so `out` needs room for limit + 1 characters.
    size_t n = strnlen(text, limit);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// The string resource gStringIdBase + id when there is one, else the built-in text.
void Lookup(char* out, size_t limit, uint32_t id, const char* builtIn) {
    // LoadStringA counts the NUL within kLookupSize and returns 0 when the string does not exist,
    // which leads to the built-in text.
    if (gResourceInstance &&
        LoadStringA(gResourceInstance, uint32_t(gStringIdBase) + id, out, kLookupSize) > 0)
        return;
    CopyLimited(out, builtIn, limit);
}

int32_t ShowMessageBox(int32_t severity, const char* caption, const char* text) {
    UINT icon;
    switch (severity) {
    case kSeverityError:
        icon = MB_ICONHAND;
        break;
    case kSeverityQuestion:
        icon = MB_ICONQUESTION;
        break;
    case kSeverityWarning:
        icon = MB_ICONEXCLAMATION;
        break;
    default:
        icon = MB_ICONASTERISK;
        break;
    }
    return MessageBoxA(GetActiveWindow(), text, caption, icon);
}

ReportSink gReportSink = ShowMessageBox;

} // namespace

ReportSink SetReportSink(ReportSink sink) {
    ReportSink previous = gReportSink;
    // The sink is never null, so Report calls it without a test.
    gReportSink = sink ? sink : ShowMessageBox;
    return previous;
}

int32_t mObject::ReportError(int32_t classId, int32_t code, const char* detail) {
    return Report(kSeverityError, classId, code, detail);
}

int32_t mObject::ReportWarning(int32_t classId, int32_t code, const char* detail) {
    return Report(kSeverityWarning, classId, code, detail);
}

int32_t mObject::Report(int32_t severity, int32_t classId, int32_t code, const char* detail) {
    char caption[81];
    char text[81]; // message (39 at most), ":" and detail (40 at most)
    // As unsigned numbers negative ids become huge (-1 is 4294967295), so the single upper-bound
    // tests below reject them too.
    uint32_t cls = uint32_t(classId), msg = uint32_t(code);

    Lookup(caption, 80, cls, cls < kClassCount ? kClassNames[cls] : "Unknown Object");
    Lookup(text, kLookupSize - 1, msg, msg < kMessageCount ? kMessages[msg] : "Unknown Error");
    if (detail) {
        size_t length = std::strlen(text);
        // The colon overwrites the NUL and CopyLimited writes a new one. At the longest, 39 + 1 +
        // 40 characters and the NUL fill the 81 bytes exactly.
        if (length > 0) text[length++] = ':';
        CopyLimited(text + length, detail, 40);
    }
    return gReportSink(severity, caption, text);
}

mObject::~mObject() {
    // Inside this destructor virtual calls resolve to mObject's own versions; overrides in derived
    // classes are no longer reached.
    if (useCount != 0) ReportWarning(kClassObject, kErrStillInUse, nullptr);
}
