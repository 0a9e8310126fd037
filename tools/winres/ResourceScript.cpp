// The resource script of a resource table.
#include "tools/winres/ResourceScript.h"

#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/user/dialog/icon.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <strings.h>

namespace pyxle::winres {
namespace {

// A style name and the bits it decides: a flag decides its own bits, one value of a field
// (a control's type) decides the whole field, so that a field of 0 still gets its name.
struct StyleName {
    const char* name;
    uint32_t value;
    uint32_t mask;
};

#define FLAG(name)                                                                                 \
    { #name, uint32_t(name), uint32_t(name) }
#define FIELD(name, mask)                                                                          \
    { #name, uint32_t(name), uint32_t(mask) }

const StyleName kWindowStyles[] = {
    FLAG(WS_POPUP),    FLAG(WS_CHILD),        FLAG(WS_MINIMIZE),     FLAG(WS_VISIBLE),
    FLAG(WS_DISABLED), FLAG(WS_CLIPSIBLINGS), FLAG(WS_CLIPCHILDREN), FLAG(WS_MAXIMIZE),
    FLAG(WS_CAPTION),  FLAG(WS_BORDER),       FLAG(WS_DLGFRAME),     FLAG(WS_VSCROLL),
    FLAG(WS_HSCROLL),  FLAG(WS_SYSMENU),      FLAG(WS_THICKFRAME),   FLAG(WS_GROUP),
    FLAG(WS_TABSTOP),
};
const StyleName kDialogStyles[] = {FLAG(DS_SETFONT), FLAG(DS_MODALFRAME), FLAG(DS_CENTER)};
const StyleName kStaticStyles[] = {
    FIELD(SS_LEFT, SS_TYPEMASK),
    FIELD(SS_CENTER, SS_TYPEMASK),
    FIELD(SS_RIGHT, SS_TYPEMASK),
    FIELD(SS_ICON, SS_TYPEMASK),
    FIELD(SS_BLACKRECT, SS_TYPEMASK),
    FIELD(SS_ETCHEDFRAME, SS_TYPEMASK),
    FLAG(SS_SUNKEN),
};
const StyleName kButtonStyles[] = {FIELD(BS_PUSHBUTTON, BS_TYPEMASK),
                                   FIELD(BS_DEFPUSHBUTTON, BS_TYPEMASK),
                                   FIELD(BS_GROUPBOX, BS_TYPEMASK)};
constexpr uint32_t kEditAlignment = ES_CENTER | ES_RIGHT;
const StyleName kEditStyles[] = {
    FIELD(ES_LEFT, kEditAlignment),
    FIELD(ES_CENTER, kEditAlignment),
    FIELD(ES_RIGHT, kEditAlignment),
    FLAG(ES_PASSWORD),
    FLAG(ES_AUTOHSCROLL),
    FLAG(ES_NUMBER),
};
const StyleName kScrollBarStyles[] = {FIELD(SBS_HORZ, 1)};
const StyleName kUpDownStyles[] = {FLAG(UDS_ALIGNRIGHT), FLAG(UDS_AUTOBUDDY)};
const StyleName kExStyles[] = {
    FLAG(WS_EX_DLGMODALFRAME), FLAG(WS_EX_NOPARENTNOTIFY), FLAG(WS_EX_TOPMOST),
    FLAG(WS_EX_ACCEPTFILES),   FLAG(WS_EX_TRANSPARENT),    FLAG(WS_EX_TOOLWINDOW),
    FLAG(WS_EX_WINDOWEDGE),    FLAG(WS_EX_CLIENTEDGE),     FLAG(WS_EX_CONTEXTHELP),
    FLAG(WS_EX_RIGHT),         FLAG(WS_EX_CONTROLPARENT),  FLAG(WS_EX_STATICEDGE),
    FLAG(WS_EX_APPWINDOW),
};

#undef FLAG
#undef FIELD

template <size_t N> std::vector<StyleName> Names(const StyleName (&names)[N]) {
    return std::vector<StyleName>(names, names + N);
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

class Writer {
public:
    bool Entry(const ResourceEntry& entry);
    std::string Text() const;
    std::vector<ScriptFile> TakeFiles() { return std::move(files_); }
    const std::string& Problem() const { return problem_; }

private:
    bool Fail(const std::string& what) {
        problem_ = what;
        return false;
    }
    // A name or type as the script writes it: a number, or an identifier; empty for neither.
    static std::string Id(LPCSTR name);
    bool Quote(const char* text, std::string* out);
    std::string Styles(uint32_t style, const std::vector<StyleName>& names);
    std::vector<StyleName> ControlStyles(const char* className) const;
    bool Dialog(const std::string& name, const ResourceEntry& entry);
    bool Menu(const std::string& name, const ResourceEntry& entry);
    bool MenuItems(const MENUITEMTEMPLATEA* items, int count, int depth, std::string* out);
    bool Icon(const std::string& name, const ResourceEntry& entry);
    bool String(const std::string& name, const ResourceEntry& entry);
    bool Bytes(const std::string& type, const std::string& name, const ResourceEntry& entry);

    std::string body_;
    std::string strings_;
    std::map<std::string, uint32_t> usedNames_; // style names and the values the table gave them
    std::vector<ScriptFile> files_;
    std::string problem_;
};

std::string Writer::Id(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return std::to_string(uintptr_t(name));
    std::string text = name;
    if (text.size() > 1 && text[0] == '#' &&
        text.find_first_not_of("0123456789", 1) == std::string::npos && text.size() <= 6) {
        unsigned long id = std::stoul(text.substr(1));
        return id <= 0xFFFF ? std::to_string(id) : std::string();
    }
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return {};
    // Windows looks names up in capitals.
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return {};
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

bool Writer::Quote(const char* text, std::string* out) {
    std::string quoted = "\"";
    for (const char* p = text ? text : ""; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"')
            quoted += "\"\"";
        else if (c == '\\')
            quoted += "\\\\";
        else if (c == '\n')
            quoted += "\\n";
        else if (c == '\t')
            quoted += "\\t";
        else if (c < ' ' || c > '~')
            return Fail("the text \"" + std::string(text) + "\" has characters beyond ASCII");
        else
            quoted += char(c);
    }
    *out = quoted + '"';
    return true;
}

std::string Writer::Styles(uint32_t style, const std::vector<StyleName>& names) {
    std::string text;
    uint32_t decided = 0;
    for (const StyleName& n : names) {
        if ((decided & n.mask) != 0 || (style & n.mask) != n.value) continue;
        decided |= n.mask;
        style &= ~n.mask;
        usedNames_[n.name] = n.value;
        text += text.empty() ? "" : " | ";
        text += n.name;
    }
    if (style) text += (text.empty() ? "" : " | ") + Hex(style);
    return text.empty() ? "0" : text;
}

std::vector<StyleName> Writer::ControlStyles(const char* className) const {
    std::vector<StyleName> names = Names(kWindowStyles);
    std::vector<StyleName> own;
    if (!strcasecmp(className, "Static"))
        own = Names(kStaticStyles);
    else if (!strcasecmp(className, "Button"))
        own = Names(kButtonStyles);
    else if (!strcasecmp(className, "Edit"))
        own = Names(kEditStyles);
    else if (!strcasecmp(className, "ScrollBar"))
        own = Names(kScrollBarStyles);
    else if (!strcasecmp(className, UPDOWN_CLASSA))
        own = Names(kUpDownStyles);
    names.insert(names.end(), own.begin(), own.end());
    return names;
}

bool Writer::Dialog(const std::string& name, const ResourceEntry& entry) {
    const auto* d = static_cast<const DLGTEMPLATEA*>(entry.data);
    if (entry.size != sizeof *d || d->signature != DLGTEMPLATE_SIGNATURE)
        return Fail("dialog " + name + " is no dialog template");
    if (d->itemCount && !d->items) return Fail("dialog " + name + " has no items");
    std::string caption, face;
    if (!Quote(d->caption, &caption)) return false;
    std::vector<StyleName> dialogNames = Names(kWindowStyles);
    dialogNames.insert(dialogNames.end(), std::begin(kDialogStyles), std::end(kDialogStyles));
    body_ += "\n" + name + " DIALOG 0, 0, " + std::to_string(d->cx) + ", " + std::to_string(d->cy) +
             "\nSTYLE " + Styles(d->style, dialogNames) + "\n";
    if (d->exStyle) body_ += "EXSTYLE " + Styles(d->exStyle, Names(kExStyles)) + "\n";
    body_ += "CAPTION " + caption + "\n";
    if (d->menuId) body_ += "MENU " + std::to_string(d->menuId) + "\n";
    if (d->faceName) {
        if (!Quote(d->faceName, &face)) return false;
        body_ += "FONT " + std::to_string(d->pointSize) + ", " + face + "\n";
    }
    body_ += "BEGIN\n";
    for (int i = 0; i < d->itemCount; i++) {
        const DLGITEMTEMPLATEA& item = d->items[i];
        if (!item.className) return Fail("dialog " + name + " has an item without a class");
        std::string className, text;
        if (!Quote(item.className, &className)) return false;
        // An icon static names its icon resource, which the template holds as an id.
        std::string iconId = item.text ? Id(item.text) : std::string();
        bool icon = !strcasecmp(item.className, "Static") &&
                    (item.style & SS_TYPEMASK) == SS_ICON && item.text && item.text[0] == '#' &&
                    !iconId.empty();
        if (icon)
            text = iconId;
        else if (!Quote(item.text, &text))
            return false;
        // The table's items are children and visible without saying so.
        uint32_t style = uint32_t(item.style) | WS_CHILD | WS_VISIBLE;
        body_ += "    CONTROL " + text + ", " +
                 (item.id == 0xFFFF ? "-1" : std::to_string(item.id)) + ", " + className + ", " +
                 Styles(style, ControlStyles(item.className)) + ", " + std::to_string(item.x) +
                 ", " + std::to_string(item.y) + ", " + std::to_string(item.cx) + ", " +
                 std::to_string(item.cy);
        if (item.exStyle) body_ += ", " + Styles(item.exStyle, Names(kExStyles));
        body_ += "\n";
    }
    body_ += "END\n";
    return true;
}

bool Writer::MenuItems(const MENUITEMTEMPLATEA* items, int count, int depth, std::string* out) {
    std::string indent(size_t(depth) * 4, ' ');
    *out += indent + "BEGIN\n";
    for (int i = 0; i < count; i++) {
        const MENUITEMTEMPLATEA& item = items[i];
        std::string text;
        if (!Quote(item.text, &text)) return false;
        if (item.childCount && item.children) {
            *out += indent + "    POPUP " + text + "\n";
            if (!MenuItems(item.children, item.childCount, depth + 1, out)) return false;
        } else if (!item.text || !*item.text) {
            *out += indent + "    MENUITEM SEPARATOR\n";
        } else {
            *out += indent + "    MENUITEM " + text + ", " + std::to_string(item.id) + "\n";
        }
    }
    *out += indent + "END\n";
    return true;
}

bool Writer::Menu(const std::string& name, const ResourceEntry& entry) {
    const auto* m = static_cast<const MENUTEMPLATEA*>(entry.data);
    if (entry.size != sizeof *m || m->signature != MENUTEMPLATE_SIGNATURE ||
        (m->itemCount && !m->items))
        return Fail("menu " + name + " is no menu template");
    std::string text = "\n" + name + " MENU\n";
    if (!MenuItems(m->items, m->itemCount, 0, &text)) return false;
    body_ += text;
    return true;
}

bool Writer::Icon(const std::string& name, const ResourceEntry& entry) {
    ScriptFile file{name + ".ico", {}};
    if (!MakeIconFile(entry.data, entry.size, &file.bytes))
        return Fail("icon " + name + " is no icon picture");
    body_ += "\n" + name + " ICON \"" + file.name + "\"\n";
    files_.push_back(std::move(file));
    return true;
}

bool Writer::String(const std::string& name, const ResourceEntry& entry) {
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
        return Fail("string \"" + name + "\" has no number");
    std::string text(static_cast<const char*>(entry.data), entry.size), quoted;
    if (text.find('\0') != std::string::npos) return Fail("string " + name + " holds a NUL");
    if (!Quote(text.c_str(), &quoted)) return false;
    strings_ += "    " + name + ", " + quoted + "\n";
    return true;
}

bool Writer::Bytes(const std::string& type, const std::string& name, const ResourceEntry& entry) {
    std::string extension = type;
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    ScriptFile file{name + "." + extension, {}};
    const auto* bytes = static_cast<const uint8_t*>(entry.data);
    if (entry.size && !bytes) return Fail(type + " " + name + " has no bytes");
    file.bytes.assign(bytes, bytes + entry.size);
    body_ += "\n" + name + " " + type + " \"" + file.name + "\"\n";
    files_.push_back(std::move(file));
    return true;
}

bool Writer::Entry(const ResourceEntry& entry) {
    std::string name = Id(entry.name), type = Id(entry.type);
    if (name.empty() || type.empty())
        return Fail("a resource whose type or name the script cannot write");
    if (IS_INTRESOURCE(entry.type) || std::isdigit(static_cast<unsigned char>(type[0]))) {
        uintptr_t id = std::stoul(type);
        if (id == uintptr_t(RT_DIALOG)) return Dialog(name, entry);
        if (id == uintptr_t(RT_MENU)) return Menu(name, entry);
        if (id == uintptr_t(RT_GROUP_ICON)) return Icon(name, entry);
        if (id == uintptr_t(RT_STRING)) return String(name, entry);
        if (id == uintptr_t(RT_RCDATA)) return Bytes("RCDATA", name, entry);
        return Fail("resource " + name + " of type " + type + ", which the script cannot write");
    }
    return Bytes(type, name, entry);
}

std::string Writer::Text() const {
    std::string text =
        "// Written by pyxle-winres from the program's resource table; do not edit.\n"
        "#include <windows.h>\n#include <commctrl.h>\n";
    // What the table means by each style name holds here too.
    text += "\n";
    for (const auto& [name, value] : usedNames_)
        text += "#if (" + name + ") != " + Hex(value) + "\n#error \"" + name +
                " differs from the table's " + Hex(value) + "\"\n#endif\n";
    text += body_;
    if (!strings_.empty()) text += "\nSTRINGTABLE\nBEGIN\n" + strings_ + "END\n";
    return text;
}

void Put16(std::vector<uint8_t>* out, uint32_t value) {
    out->push_back(uint8_t(value));
    out->push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

bool MakeIconFile(const void* bytes, size_t size, std::vector<uint8_t>* file) {
    platform::user::IconPixels icon;
    if (!platform::user::ParseIcon(static_cast<const char*>(bytes), size, &icon)) return false;
    PALETTEENTRY system[256] = {};
    HDC screen = GetDC(nullptr);
    UINT got = GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    if (got != 256) return false;
    // The icon's colour table: the system palette's entries that it uses, in index order.
    std::map<int16_t, uint8_t> slot;
    for (int16_t index : icon.pixels)
        if (index >= 0) slot[index] = 0;
    uint8_t next = 0;
    for (auto& [index, at] : slot) at = next++;
    const uint32_t bits = slot.size() <= 16 ? 4 : 8, colors = 1u << bits;
    const uint32_t w = uint32_t(icon.width), h = uint32_t(icon.height);
    const uint32_t colorRow = (w * bits + 31) / 32 * 4, maskRow = (w + 31) / 32 * 4;
    const uint32_t imageSize = 40 + colors * 4 + (colorRow + maskRow) * h;

    std::vector<uint8_t>& out = *file;
    out.clear();
    Put16(&out, 0);
    Put16(&out, 1); // an icon
    Put16(&out, 1); // of one image
    out.push_back(uint8_t(w < 256 ? w : 0));
    out.push_back(uint8_t(h < 256 ? h : 0));
    out.push_back(uint8_t(bits == 4 ? 16 : 0));
    out.push_back(0);
    Put16(&out, 1);
    Put16(&out, bits);
    Put32(&out, imageSize);
    Put32(&out, 6 + 16);
    // The image: a bitmap header of twice the height (colours, then mask), bottom row first.
    Put32(&out, 40);
    Put32(&out, w);
    Put32(&out, 2 * h);
    Put16(&out, 1);
    Put16(&out, bits);
    Put32(&out, 0);
    Put32(&out, (colorRow + maskRow) * h);
    Put32(&out, 0);
    Put32(&out, 0);
    Put32(&out, colors);
    Put32(&out, 0);
    std::vector<PALETTEENTRY> table(colors, PALETTEENTRY{0, 0, 0, 0});
    for (const auto& [index, at] : slot) table[at] = system[index];
    for (const PALETTEENTRY& e : table) {
        out.push_back(e.peBlue);
        out.push_back(e.peGreen);
        out.push_back(e.peRed);
        out.push_back(0);
    }
    for (uint32_t row = h; row-- > 0;) {
        std::vector<uint8_t> line(colorRow, 0);
        for (uint32_t x = 0; x < w; x++) {
            int16_t index = icon.pixels[size_t(row) * w + x];
            uint8_t value = index >= 0 ? slot[index] : 0;
            if (bits == 8)
                line[x] = value;
            else
                line[x / 2] |= uint8_t(x % 2 ? value : value << 4);
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    for (uint32_t row = h; row-- > 0;) {
        std::vector<uint8_t> line(maskRow, 0);
        for (uint32_t x = 0; x < w; x++)
            if (icon.pixels[size_t(row) * w + x] < 0) line[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), line.begin(), line.end());
    }
    return true;
}

bool MakeResourceScript(const ResourceEntry* table, size_t count, ResourceScript* script,
                        std::string* problem) {
    Writer writer;
    for (size_t i = 0; i < count; i++) {
        if (!writer.Entry(table[i])) {
            if (problem) *problem = writer.Problem();
            return false;
        }
    }
    script->text = writer.Text();
    script->files = writer.TakeFiles();
    return true;
}

} // namespace pyxle::winres
