// Message boxes, shown by the backend; modal, so nothing else runs until it answers.
#include "platform/user/user_private.h"

using namespace pyxle::platform::user;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Window* top = Find(TopLevelOf(owner));
    uint32_t surface = top ? top->surface : 0;
    State& s = S();
    HWND outer = s.boxOwner;
    s.boxOwner = owner;
    int answer = B().MessageBox(surface, text ? text : "", caption ? caption : "", type);
    S().boxOwner = outer;
    return answer;
}
