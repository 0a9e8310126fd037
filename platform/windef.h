// Base types of the platform layer: integer kinds, handles, rectangles, points.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the Win32 names the same widths on every platform, built on the fixed-size integers of
// cstdint: LONG and DWORD stay 32 bits even where the compiler's own long has 64. WPARAM, LPARAM
// and LRESULT are as wide as a pointer, so a message can carry an address. The macros at the end
// pack small values into such integers and take them out again.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef char CHAR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef intptr_t LONG_PTR;
typedef intptr_t INT_PTR;
typedef INT* LPINT;
typedef uintptr_t UINT_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef size_t SIZE_T;
typedef WORD ATOM;
typedef DWORD COLORREF;

#define TRUE 1
#define FALSE 0
#define CALLBACK
#define WINAPI

// Handles are opaque pointers; their values are chosen by the platform.
#define PYXLE_DECLARE_HANDLE(name)                                                                 \
    struct name##__ {                                                                              \
        int unused;                                                                                \
    };                                                                                             \
    typedef struct name##__* name

// Each handle points to a struct of its own, so passing an HDC where an HWND is expected does not
// compile.
PYXLE_DECLARE_HANDLE(HWND);
PYXLE_DECLARE_HANDLE(HINSTANCE);
PYXLE_DECLARE_HANDLE(HDC);
PYXLE_DECLARE_HANDLE(HBITMAP);
PYXLE_DECLARE_HANDLE(HPALETTE);
PYXLE_DECLARE_HANDLE(HBRUSH);
PYXLE_DECLARE_HANDLE(HICON);
PYXLE_DECLARE_HANDLE(HCURSOR);
PYXLE_DECLARE_HANDLE(HMENU);
PYXLE_DECLARE_HANDLE(HRSRC);
PYXLE_DECLARE_HANDLE(HKEY);
PYXLE_DECLARE_HANDLE(HMMIO);
PYXLE_DECLARE_HANDLE(HMONITOR);
#undef PYXLE_DECLARE_HANDLE

typedef HINSTANCE HMODULE;
typedef void* HANDLE;
// Any GDI object's handle converts to it, as bitmaps, palettes and brushes are passed as one.
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

// Colour records: RGBQUAD in colour tables, PALETTEENTRY in screen palettes.
struct RGBQUAD {
    // Blue comes first here but red in PALETTEENTRY, so entries must be converted field by field,
    // not copied as bytes.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
// The high half is widened to an unsigned DWORD before the shift, so a set top bit does not
// overflow a signed int: MAKELONG(1, 0xFFFF) has the bits 0xFFFF0001.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | ((DWORD)((WORD)(hi))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR_CAST(l)) & 0xffff))
// The cast to WORD drops what a 64-bit value holds above bit 31.
#define HIWORD(l) ((WORD)((DWORD_PTR_CAST(l)) >> 16))
#define DWORD_PTR_CAST(l) ((uintptr_t)(l))
#define LOBYTE(w) ((BYTE)((w)&0xff))
// Going through short keeps the sign: a low word of 0xFFFF gives -1, not 65535.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Resource ids below 0x10000 travel in name pointers.
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) >> 16 == 0)
// Cutting the id to 16 bits makes the result pass IS_INTRESOURCE; it is a number, not a string to
// read.
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA

// Red lands in the lowest byte, the reverse of RGBQUAD: RGB(0x11, 0x22, 0x33) is 0x00332211. Each
// channel is cut to 8 bits, so 256 becomes 0.
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
