// The table of the program's resources, for both builds: the Linux build compiles it in, and
// the Windows build's resource script is written from it (tools/winres). The FLIC bytes come
// from the saver's .flc files, which the build turns into arrays (saver/EmbedFiles.cmake); the
// dialog templates, the menu and the icons are written out here.
#include "saver/resources.h"

#include "platform/kernel.h"
#include "platform/user.h"
#include "saver/Dialogs.h"

#include <cstdint>

// Supplies the dialogs, menu, icons, description and sprite images that the saver looks up by type
// and number. Item arrays feed the dialog and menu templates; these, the icon pictures and the
// FLIC arrays then become rows of one table. SaverResourceTable hands that table out, and
// RegisterSaverResources attaches it to the program's own module. main does the latter before it
// enters the screen-saver library, because lookups made from there on depend on it.
extern const uint8_t kFlic116[], kFlic118[], kFlic122[], kFlic124[];
// The arrays are declared without a bound, so sizeof cannot measure them here and their lengths
// come as separate variables. Inside the unnamed namespace below, these declarations would no
// longer link to the generated arrays.
extern const uint32_t kFlic116Size, kFlic118Size, kFlic122Size, kFlic124Size;

namespace {

constexpr DWORD kStatic = WS_CHILD | WS_VISIBLE;
// DS_SETFONT says that the template names its own font, as both templates below do; that font also
// sets the size of the dialog units in which their coordinates are measured.
constexpr DWORD kDialogStyle = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

// Order matters: UDS_AUTOBUDDY pairs an up-down control with the control just before it, so an
// edit must stay directly ahead of its spin. Labels and group boxes share the number 0xFFFF, which
// therefore cannot single one out. The layout is in dialog units: the speed bar runs from 247 to
// 247 + 127 = 374, where the "Faster" label (347 + 27) ends too.
const DLGITEMTEMPLATEA kOptionsItems[] = {
    {"Static", "", kStatic | SS_BLACKRECT, WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 7, 3, 219, 207,
     kPreviewControl},
    {"Button", "Speed", BS_GROUPBOX, 0, 237, 7, 150, 44, 0xFFFF},
    {"ScrollBar", "", SBS_HORZ, 0, 247, 23, 127, 11, kSpeedBar},
    {"Static", "Slower", SS_LEFT, 0, 248, 37, 31, 8, 0xFFFF},
    {"Static", "Faster", SS_RIGHT, 0, 347, 37, 27, 8, 0xFFFF},
    {"Button", "Sprites", BS_GROUPBOX, 0, 237, 60, 150, 119, 0xFFFF},
    {"Static", "", SS_BLACKRECT | SS_SUNKEN, 0, 245, 71, 64, 61, kSample1Control},
    {"Static", "", SS_BLACKRECT | SS_SUNKEN, 0, 316, 71, 64, 61, kSample2Control},
    {"Edit", "", ES_NUMBER | ES_RIGHT | WS_BORDER | WS_TABSTOP, 0, 267, 137, 22, 13, kCount1Edit},
    {UPDOWN_CLASSA, "Spin1", UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 287, 137, 9, 13, kCount1Spin},
    {"Edit", "", ES_NUMBER | ES_AUTOHSCROLL | ES_RIGHT | WS_BORDER | WS_TABSTOP, 0, 337, 137, 22,
     13, kCount2Edit},
    {UPDOWN_CLASSA, "Spin1", UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 357, 137, 9, 13, kCount2Spin},
    {"Static", "Number of Sprites", SS_CENTER, 0, 258, 155, 38, 17, 0xFFFF},
    {"Static", "Number of Sprites", SS_CENTER, 0, 325, 155, 42, 17, 0xFFFF},
    {"Button", "OK", BS_PUSHBUTTON | WS_TABSTOP, 0, 243, 192, 65, 18, IDOK},
    {"Button", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0, 316, 192, 65, 18, IDCANCEL},
};

// The item count, 16 here, follows the array, so adding a control needs no change to it.
// kOptionsMenu must match the number of the RT_MENU row in the table, or the dialog's menu is not
// found.
const DLGTEMPLATEA kOptionsTemplate{DLGTEMPLATE_SIGNATURE,
                                    kDialogStyle,
                                    0,
                                    397,
                                    218,
                                    "Pyxle Options",
                                    8,
                                    "MS Sans Serif",
                                    kOptionsMenu,
                                    WORD(sizeof kOptionsItems / sizeof kOptionsItems[0]),
                                    kOptionsItems};

// The text of an SS_ICON control names an icon resource, and "#113" means number 113, so
// renumbering that icon's table row means changing both of these items. The lower etched frame,
// 147 to 200, encloses the three lines at 154 to 189.
const DLGITEMTEMPLATEA kAboutItems[] = {
    {"Static", "", SS_ETCHEDFRAME, 0, 7, 6, 228, 221, 0xFFFF},
    {"Static", "", SS_LEFT, WS_EX_TRANSPARENT, 28, 13, 64, 63, kAboutPicture},
    {"Static", "#113", SS_ICON, 0, 127, 40, 21, 20, 0xFFFF},
    {"Static", "#113", SS_ICON, 0, 160, 40, 21, 20, 0xFFFF},
    {"Static", "Pyxle 1.00", SS_CENTER, 0, 113, 24, 81, 9, 0xFFFF},
    {"Static", "Drifting sprites over a dark screen,\nat the speed and in the numbers you choose.",
     SS_CENTER, 0, 18, 79, 206, 18, 0xFFFF},
    {"Static", "", SS_ETCHEDFRAME, 0, 25, 147, 192, 53, 0xFFFF},
    {"Static", "Written by the Pyxle developers", SS_CENTER, 0, 30, 154, 182, 9, 0xFFFF},
    {"Static", "Artwork drawn by the Pyxle art tool", SS_CENTER, 0, 30, 167, 182, 9, 0xFFFF},
    {"Static", "Free to use, share and change", SS_CENTER, 0, 30, 180, 182, 9, 0xFFFF},
    {"Button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 91, 205, 62, 15, IDOK},
};

const DLGTEMPLATEA kAboutTemplate{DLGTEMPLATE_SIGNATURE,
                                  kDialogStyle | DS_CENTER,
                                  0,
                                  244,
                                  234,
                                  "Pyxle Screen Saver",
                                  8,
                                  "MS Sans Serif",
                                  0,
                                  WORD(sizeof kAboutItems / sizeof kAboutItems[0]),
                                  kAboutItems};

const MENUITEMTEMPLATEA kAboutMenuItems[] = {{"&All About Pyxle", kAboutCommand, 0, nullptr}};
// The 1 is the length of kAboutMenuItems, written by hand like the one in kOptionsMenuTemplate, so
// another entry needs its number raised too. The popup has command number 0 because choosing it
// opens its list and sends no command.
const MENUITEMTEMPLATEA kMenuBar[] = {{"&About", 0, 1, kAboutMenuItems}};
const MENUTEMPLATEA kOptionsMenuTemplate{MENUTEMPLATE_SIGNATURE, 1, kMenuBar};

// Icons: a small screen with sprites drifting over it, in the static colours.
const char kIcon100[] = "32 32\n"
                        "................................\n"
                        "................................\n"
                        ".wwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.\n"
                        ".wsssssssssssssssssssssssssssdk.\n"
                        ".wsddddddddddddddddddddddddwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkkkkYkkkkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkkYYYYYkkkkkkkkMkkkkwsdk.\n"
                        ".wsdkkkkYwYYYYYkkkkkkMMMkkkwsdk.\n"
                        ".wsdkkkkYYYYYYYkkkkkkkMkkkkwsdk.\n"
                        ".wsdkkkYYYYYYYYYkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkYYYYYYYkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkYYYYYYYkkkkkCkkkkkkwsdk.\n"
                        ".wsdkkkkkYYYYYkkkkCCCCCkkkkwsdk.\n"
                        ".wsdkkkkkkkYkkkkkkCwCCCkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkCCCCCCCkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkCCCCCkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkCCCCCkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkkkCkkkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkkkkkkkkkkwsdk.\n"
                        ".wswwwwwwwwwwwwwwwwwwwwwwwwwsdk.\n"
                        ".wsssssssssssssssssssssssssssdk.\n"
                        ".wddddddddddddddddddddddddddddk.\n"
                        ".wkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.\n"
                        ".............dddddd.............\n"
                        ".............dddddd.............\n"
                        ".............dddddd.............\n"
                        "........wwwwwwwwwwwwwwww........\n"
                        "........ssssssssssssssss........\n"
                        "........kkkkkkkkkkkkkkkk........\n"
                        "................................\n"
                        "................................\n";
// The literals join into one string: a size line, then 32 rows of 32 characters, a character per
// pixel. That is 6 + 32 * 33 = 1062 characters before the terminating zero, so an edited row must
// keep its length.
const char kIcon113[] = "32 32\n"
                        "................................\n"
                        "................................\n"
                        ".wwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.\n"
                        ".wsssssssssssssssssssssssssssdk.\n"
                        ".wsddddddddddddddddddddddddwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkRkkkkkkkGkkkkwsdk.\n"
                        ".wsdkkkkkkkRRRRRRRkkkwGGkkkwsdk.\n"
                        ".wsdkkkkkkRRRRRRRRRkGGGGGkkwsdk.\n"
                        ".wsdkkkkkkRRwRRRRRRkkGGGkkkwsdk.\n"
                        ".wsdkkkkkkRRRRRRRRRkkkGkkkkwsdk.\n"
                        ".wsdkkkkkRRRRRRRRRRRkkkkkkkwsdk.\n"
                        ".wsdkkkkkkRRRRRRRRRkkkkkkkkwsdk.\n"
                        ".wsdkkkkBkRRRRRRRRRkkkkkkkkwsdk.\n"
                        ".wsdkkkwBBRRRRRRRRRkkkkkkkkwsdk.\n"
                        ".wsdkkBBBBBRRRRRRRkkkkkkkkkwsdk.\n"
                        ".wsdkkkBBBkkkkRkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkBkkkkkkkkkkkkkkkkkkwsdk.\n"
                        ".wsdkkkkkkkkkkkkkkkkkkkkkkkwsdk.\n"
                        ".wswwwwwwwwwwwwwwwwwwwwwwwwwsdk.\n"
                        ".wsssssssssssssssssssssssssssdk.\n"
                        ".wddddddddddddddddddddddddddddk.\n"
                        ".wkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.\n"
                        ".............dddddd.............\n"
                        ".............dddddd.............\n"
                        ".............dddddd.............\n"
                        "........wwwwwwwwwwwwwwww........\n"
                        "........ssssssssssssssss........\n"
                        "........kkkkkkkkkkkkkkkk........\n"
                        "................................\n"
                        "................................\n";

// Becomes string 1, the number under which a screen saver conventionally keeps its description.
const char kDescription[] = "Pyxle";

} // namespace

const ResourceEntry* SaverResourceTable(size_t* count) {
    // Static, so that the returned pointer stays valid after the call; the rows point at the data
    // and do not copy it. The sizes given for dialogs and the menu cover the top structure alone,
    // as the items are reached through its pointers. Icons and the description leave out their
    // terminating zero, hence the - 1. The scene asks for "flic" in lower case, which relies on
    // type names being matched without regard to case.
    static const ResourceEntry kTable[] = {
        {"FLIC", MAKEINTRESOURCEA(116), kFlic116, kFlic116Size},
        {"FLIC", MAKEINTRESOURCEA(118), kFlic118, kFlic118Size},
        {"FLIC", MAKEINTRESOURCEA(122), kFlic122, kFlic122Size},
        {"FLIC", MAKEINTRESOURCEA(124), kFlic124, kFlic124Size},
        {RT_DIALOG, MAKEINTRESOURCEA(kOptionsDialog), &kOptionsTemplate, sizeof kOptionsTemplate},
        {RT_DIALOG, MAKEINTRESOURCEA(kAboutDialog), &kAboutTemplate, sizeof kAboutTemplate},
        {RT_MENU, MAKEINTRESOURCEA(kOptionsMenu), &kOptionsMenuTemplate,
         sizeof kOptionsMenuTemplate},
        {RT_GROUP_ICON, MAKEINTRESOURCEA(100), kIcon100, sizeof kIcon100 - 1},
        {RT_GROUP_ICON, MAKEINTRESOURCEA(113), kIcon113, sizeof kIcon113 - 1},
        {RT_STRING, MAKEINTRESOURCEA(1), kDescription, sizeof kDescription - 1},
    };
    *count = sizeof kTable / sizeof kTable[0];
    return kTable;
}

void RegisterSaverResources() {
    static bool registered = false;
    // A repeated call returns here, so the same rows are not registered twice.
    if (registered) return;
    registered = true;
    size_t count = 0;
    const ResourceEntry* table = SaverResourceTable(&count);
    // A null name gives the handle of the running program, so lookups must use that instance to
    // find these rows.
    RegisterModuleResources(GetModuleHandleA(nullptr), table, count);
}
