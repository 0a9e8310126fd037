// The configuration dialog (template 2003, "Pyxle Options") with its live preview and two
// samples, and the About box (template 100) that its menu opens. Both animate from loops
// nested in their timer messages and close themselves from inside them.
#pragma once

#include "platform/scrnsave.h"

#include <cstdint>

class mDirector;
class mImageFlic;
class mSpriteImage;

inline constexpr int kOptionsDialog = DLG_SCRNSAVECONFIGURE;
inline constexpr int kAboutDialog = 100;
inline constexpr int kOptionsMenu = 112;
inline constexpr int kAboutCommand = 16; // the menu's "&All About Pyxle"
inline constexpr int kRedrawSamplesCommand = 1024;
inline constexpr int kAboutCloseCommand = 104; // the About box's loop has ended

inline constexpr int kSpeedBar = 1006;
inline constexpr int kPreviewControl = 1008;
inline constexpr int kSample1Control = 1015;
inline constexpr int kSample2Control = 1016;
inline constexpr int kCount1Spin = 1027;
inline constexpr int kCount1Edit = 1028;
inline constexpr int kCount2Edit = 1029;
inline constexpr int kCount2Spin = 1030;
inline constexpr int kAboutPicture = 1012;

inline constexpr int kSample1Resource = 122;
inline constexpr int kSample2Resource = 124;
inline constexpr int kAboutResource = 118;
inline constexpr int32_t kSampleCapacity = 50;
inline constexpr uint32_t kAboutPeriodMs = 85;
inline constexpr int kAboutBackgroundEntry = 245;

// ---- Configuration dialog state
extern int32_t gDialogSpeed;
extern BOOL gDialogDone;
extern HWND gPreviewControl;
extern int32_t gPreviewCount1, gPreviewCount2;
extern mDirector* gSampleDirector1;
extern mDirector* gSampleDirector2;
extern mSpriteImage* gSampleSprite1;
extern mSpriteImage* gSampleSprite2;
extern int32_t gLastSpin1, gLastSpin2;
extern BOOL gCountsBusy;

void InitConfigDialog(HWND dialog);
void CreateSamples(HWND dialog);
void RunDialogLoop(HWND dialog);
LRESULT OnDialogCommand(HWND dialog, WPARAM wParam, LPARAM lParam);
LRESULT OnSpeedScroll(WPARAM wParam, HWND bar);
LRESULT OnSpinScroll(HWND dialog, WPARAM wParam, HWND control);
void CommitCounts(HWND dialog, HWND source);
void RebuildPreview(HWND dialog);

// ---- About box state
extern HWND gAboutPicture;
extern mImageFlic* gAboutImage;
extern mSpriteImage* gAboutSprite;
extern mDirector* gAboutDirector;
extern UINT_PTR gAboutTimerId;
extern BOOL gAboutClosing;

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitAboutBox(HWND dialog, HINSTANCE instance);
void RunAboutLoop(HWND dialog);
LRESULT OnAboutCommand(int id, HWND dialog);

// The module whose resources the dialogs use: the library's instance, else the program's.
HINSTANCE DialogInstance();
