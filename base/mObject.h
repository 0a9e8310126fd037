// The root of the engine's classes: a holder count and reporting of failures to the user.
#pragma once

#include "platform/windef.h"

#include <cstdint>

// Class ids: the caption of a report.
enum : int32_t {
    kClassObject = 0,
    kClassBitmap = 1,
    kClassDirector = 2,
    kClassFile = 3,
    kClassImage = 4,
    kClassImageBitmap = 5,
    kClassImageBMP = 6,
    kClassImageFlic = 7,
    kClassImageAVI = 8,
    kClassRenderer = 9,
    kClassRenderSolid = 10,
    kClassRenderBMP = 11,
    kClassRenderFlic = 12,
    kClassSprite = 13,
    kClassSpriteImage = 14,
    kClassAudioWAV = 15,
    kClassScript = 16,
    kClassImagePCX = 17,
    kClassImageDCX = 18,
    kClassSpriteGroup = 19,
};

// Error codes: the text of a report.
enum : int32_t {
    kErrNone = 0,
    kErrOutOfMemory = 1,
    kErrMemLock = 2,
    kErrNoWinG = 3,
    kErrNoDC = 4,
    kErrFileOpen = 5,
    kErrFileRead = 6,
    kErrFileWrite = 7,
    kErrFileSeek = 8,
    kErrFileType = 9,
    kErrFileNotClosed = 10,
    kErrBitmap = 11,
    kErrBadFrameHeader = 12,
    kErrBadChunkType = 13,
    kErrNotImplemented = 14,
    kErrNotTested = 15,
    kErrBadRectangle = 16,
    kErrStillInUse = 17,
    kErrNoLabel = 18,
    kErrMissingParameter = 19,
    kErrValueOutOfRange = 20,
    kErrBadProgInst = 21,
};

// Severities of Report.
enum : int32_t {
    kSeverityError = 0,
    kSeverityQuestion = 1,
    kSeverityWarning = 2,
};

// Where reports go: the sink shows `text` under `caption` and answers what the user chose
// (IDOK, IDYES, ...). By default a modal message box over the active window, with the icon of
// the severity; a program without windows installs its own.
using ReportSink = int32_t (*)(int32_t severity, const char* caption, const char* text);
// Installs `sink` (null: the message boxes again); answers the sink it replaces.
ReportSink SetReportSink(ReportSink sink);

// Module whose string resources override class names and messages; null: built-in tables.
extern HINSTANCE gResourceInstance;
// Module under which the engine registers its hidden window class.
extern HINSTANCE gWindowInstance;
// Base id of the string-resource overrides, for class names and messages alike.
extern int32_t gStringIdBase;

class mObject {
public:
    mObject() : useCount(0) {}

    virtual int32_t ReportError(int32_t classId, int32_t code, const char* detail);
    virtual int32_t ReportWarning(int32_t classId, int32_t code, const char* detail);
    // Hands the report, captioned with the class name, to the report sink; answers its result.
    virtual int32_t Report(int32_t severity, int32_t classId, int32_t code, const char* detail);

    // Warns "Still in use" when holders remain; destruction goes on regardless.
    virtual ~mObject();

    mObject(const mObject&) = delete;
    mObject& operator=(const mObject&) = delete;

    int32_t useCount;
};
