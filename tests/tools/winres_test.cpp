// The Windows build's resources: pyxle-winres writes the script from the saver's resource
// table, MinGW-w64's windres compiles it, and the compiled resources hold every entry of the
// table as the table has it (dialog units, styles, classes, texts, font, menu, strings, icon
// pixels, animation bytes), and nothing else. Skipped where windres is missing.
#include "base/CheckedReader.h"
#include "platform/gdi.h"
#include "platform/user.h"
#include "platform/user/dialog/icon.h"
#include "saver/resources.h"
#include "tests/support/PlatformTest.h"
#include "tests/support/ToolRun.h"
#include "tools/winres/ResourceScript.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Runs the script writer and each resource compiler found, then reads the compiled file back and
// checks it against the table in both directions. ReadRes splits the file into Compiled entries,
// Find picks the one for a table entry, and the Expect functions or a plain byte comparison judge
// its contents. Entries that were met are gathered by address, so whatever remains afterwards is a
// resource too many. The parsers go through a SpanReader, where Take checks that the bytes are
// there before Word, Dword or Bytes reads them. A second test feeds the script writer single
// entries that it must refuse.
constexpr uint32_t kIconImage = 3; // RT_ICON: the images of a group icon

// A type or name of a compiled resource: an ordinal, or a name.
struct Key {
    uint32_t id = 0; // when name is empty
    std::string name;
    // Names decide first, and ids only between equal names. Find takes two keys for equal when
    // neither is less, so both fields count.
    bool operator<(const Key& o) const { return name != o.name ? name < o.name : id < o.id; }
};

// Holds its own copy of the data, because the file's bytes are a temporary in the test and are
// gone once ReadRes returns.
struct Compiled {
    Key type, name;
    std::vector<uint8_t> bytes;
};

// UTF-16 text up to its zero, as ASCII ('?' for what is not).
bool ReadText(SpanReader* r, std::string* out) {
    out->clear();
    for (;;) {
        if (!r->Take(2)) return false;
        uint16_t c = r->Word();
        if (!c) return true;
        *out += c < 0x80 ? char(c) : '?';
    }
}

// An ordinal (0xFFFF and the number) or a name; with `orNone`, also 0 for none (id 0).
bool ReadKey(SpanReader* r, Key* key, bool orNone = false) {
    if (!r->Take(2)) return false;
    // A name's first character is never U+xxFF here: the names are ASCII.
    if (r->Peek() == 0xFF) {
        // Drops the 0xFFFF marker; the number follows it. The key's name stays as it was, so
        // callers pass a fresh Key.
        r->Word();
        if (!r->Take(2)) return false;
        key->id = r->Word();
        return true;
    }
    // A lone zero word reads as an empty name with id 0, which is a valid "none" for a dialog's
    // menu or class but an error elsewhere.
    return ReadText(r, &key->name) && (orNone || !key->name.empty());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Skips to the next multiple of 4 from `start`.
bool Align(SpanReader* r, const uint8_t* start, const uint8_t* now) {
    // At offset 50 the remainder is 2 and the pad 2; at offset 52 the inner result is 4, which the
    // outer % 4 turns into 0.
    int32_t pad = int32_t((4 - (now - start) % 4) % 4);
    if (!r->Take(pad)) return false;
    r->Bytes(pad);
    return true;
}

// The resources of a .res file; false when it is not one.
bool ReadRes(const std::vector<uint8_t>& file, std::vector<Compiled>* out) {
    const uint8_t* begin = file.data();
    const uint8_t* at = begin;
    const uint8_t* end = begin + file.size();
    while (at < end) {
        SpanReader r(at, end);
        if (!r.Take(8)) return false;
        uint32_t dataSize = r.Dword(), headerSize = r.Dword();
        // The header size counts from the start of the entry and includes the two sizes just read,
        // hence the minimum of 8. That minimum also makes each round of the loop move forward.
        if (headerSize < 8 || headerSize > uint32_t(end - at)) return false;
        // Bounded by the header's end, so a name without its zero cannot run on into the data. The
        // header fields after the name are not compared.
        SpanReader header(at + 8, at + headerSize);
        Compiled c;
        if (!ReadKey(&header, &c.type) || !ReadKey(&header, &c.name)) return false;
        const uint8_t* data = at + headerSize;
        // Compared with what is left rather than added to the pointer, so a huge size cannot wrap
        // around.
        if (dataSize > uint32_t(end - data)) return false;
        c.bytes.assign(data, data + dataSize);
        // The first is the empty entry that marks a 32-bit .res file.
        if (!(c.type.name.empty() && c.type.id == 0)) out->push_back(std::move(c));
        // Entries start at multiples of 4 from the file's start: data ending at offset 70 puts the
        // next one at (70 + 3) / 4 * 4 = 72. The min below covers a last entry without padding.
        size_t next = size_t(data - begin) + dataSize;
        next = (next + 3) / 4 * 4;
        at = begin + std::min(next, file.size());
    }
    // An empty file, or one with only the marker entry, counts as a failure, so a compiler that
    // wrote no resources cannot pass.
    return !out->empty();
}

// Brings the three ways of writing a name into one form: an ordinal in the pointer, "#7" as
// ordinal 7, and text. Text is put in capitals because Find compares exactly and the compiled
// names are in capitals.
Key KeyOf(LPCSTR name) {
    Key key;
    if (IS_INTRESOURCE(name)) {
        key.id = uint32_t(uintptr_t(name));
    } else if (name[0] == '#') {
        key.id = uint32_t(std::stoul(name + 1));
    } else {
        for (const char* p = name; *p; p++) key.name += char(std::toupper(*p));
    }
    return key;
}

// Answers a pointer into `all`, valid only while that vector is left unchanged, or null when no
// entry has both keys.
const Compiled* Find(const std::vector<Compiled>& all, const Key& type, const Key& name) {
    for (const Compiled& c : all)
        if (!(c.type < type) && !(type < c.type) && !(c.name < name) && !(name < c.name)) return &c;
    return nullptr;
}

// The class of a dialog item: the system's atoms by their names.
std::string ClassName(const Key& key) {
    static const std::map<uint32_t, std::string> kAtoms = {{0x80, "Button"},    {0x81, "Edit"},
                                                           {0x82, "Static"},    {0x83, "ListBox"},
                                                           {0x84, "ScrollBar"}, {0x85, "ComboBox"}};
    if (!key.name.empty()) return key.name;
    auto found = kAtoms.find(key.id);
    // An atom outside the table becomes its number, such as "#134" for 0x86, so that a failed
    // comparison shows what was found.
    return found == kAtoms.end() ? "#" + std::to_string(key.id) : found->second;
}

// Compares a compiled dialog template with the table's.
void ExpectDialog(const DLGTEMPLATEA& table, const std::vector<uint8_t>& bytes) {
    const uint8_t* begin = bytes.data();
    SpanReader r(begin, begin + bytes.size());
    // The fixed part is 18 bytes: two dwords of style, the item count, and four words of position
    // and size.
    ASSERT_TRUE(r.Take(18));
    EXPECT_EQ(r.Dword(), table.style);
    EXPECT_EQ(r.Dword(), table.exStyle);
    // Kept until the variable-length fields are read; it is compared just before the loop that
    // depends on it.
    uint16_t count = r.Word();
    r.Word();
    r.Word(); // x and y: the template's are 0
    EXPECT_EQ(int16_t(r.Word()), table.cx);
    EXPECT_EQ(int16_t(r.Word()), table.cy);
    Key menu, windowClass;
    std::string caption, face;
    ASSERT_TRUE(ReadKey(&r, &menu, true));
    EXPECT_EQ(menu.id, table.menuId);
    EXPECT_EQ(menu.name, "");
    ASSERT_TRUE(ReadKey(&r, &windowClass, true));
    EXPECT_EQ(windowClass.id, 0u) << "the dialog's own class";
    EXPECT_EQ(windowClass.name, "");
    ASSERT_TRUE(ReadText(&r, &caption));
    EXPECT_EQ(caption, table.caption);
    // The point size and face name are in a template only with this style, so reading them without
    // it would take item bytes for a font.
    ASSERT_TRUE(table.style & DS_SETFONT);
    ASSERT_TRUE(r.Take(2));
    EXPECT_EQ(r.Word(), table.pointSize);
    ASSERT_TRUE(ReadText(&r, &face));
    EXPECT_EQ(face, table.faceName);
    // Must stop here on a difference, since the loop uses the compiled count to index the table's
    // items.
    ASSERT_EQ(count, table.itemCount);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE("item " + std::to_string(i));
        const DLGITEMTEMPLATEA& item = table.items[i];
        // Items begin on a dword boundary counted from the template's start, not from the previous
        // item. Bytes(0) gives the current position without moving.
        ASSERT_TRUE(Align(&r, begin, r.Bytes(0)));
        ASSERT_TRUE(r.Take(18));
        // The compiled control carries the child and visible styles whether or not the table
        // spells them out.
        EXPECT_EQ(r.Dword(), item.style | WS_CHILD | WS_VISIBLE);
        EXPECT_EQ(r.Dword(), item.exStyle);
        EXPECT_EQ(int16_t(r.Word()), item.x);
        EXPECT_EQ(int16_t(r.Word()), item.y);
        EXPECT_EQ(int16_t(r.Word()), item.cx);
        EXPECT_EQ(int16_t(r.Word()), item.cy);
        EXPECT_EQ(r.Word(), item.id);
        Key itemClass, text;
        ASSERT_TRUE(ReadKey(&r, &itemClass));
        // windres writes a class name in capitals; Windows finds classes regardless of case.
        EXPECT_EQ(strcasecmp(ClassName(itemClass).c_str(), item.className), 0)
            << ClassName(itemClass) << " for " << item.className;
        ASSERT_TRUE(r.Take(2));
        // An ordinal title, as an icon's control has, appears in the table as "#" and the number.
        // Other titles go to ReadText, not ReadKey, because an empty one is valid here.
        if (r.Peek() == 0xFF) {
            ASSERT_TRUE(ReadKey(&r, &text));
            EXPECT_EQ("#" + std::to_string(text.id), item.text);
        } else {
            std::string words;
            ASSERT_TRUE(ReadText(&r, &words));
            EXPECT_EQ(words, item.text);
        }
        ASSERT_TRUE(r.Take(2));
        // The creation data is stepped over by its length so that the next item is found.
        uint16_t extra = r.Word();
        ASSERT_TRUE(r.Take(extra));
        r.Bytes(extra);
    }
}

// Compares compiled menu items with the table's; answers false on a malformed menu.
bool ExpectMenuItems(SpanReader* r, const MENUITEMTEMPLATEA* items, int count) {
    // The flag bits of a compiled menu item: it opens a submenu, or it is the last of its level.
    constexpr uint16_t kPopup = 0x10, kEnd = 0x80;
    for (int i = 0; i < count; i++) {
        const MENUITEMTEMPLATEA& item = items[i];
        if (!r->Take(2)) return false;
        uint16_t flags = r->Word();
        EXPECT_EQ((flags & kEnd) != 0, i == count - 1) << item.text;
        bool popup = (flags & kPopup) != 0;
        EXPECT_EQ(popup, item.childCount > 0) << item.text;
        // Only a plain item has an id word. A popup goes from its flags straight to its text, and
        // its children follow.
        if (!popup) {
            if (!r->Take(2)) return false;
            EXPECT_EQ(r->Word(), item.id) << item.text;
        }
        std::string text;
        if (!ReadText(r, &text)) return false;
        EXPECT_EQ(text, item.text);
        // The recursion shares the reader, so on return it stands at the item after the submenu.
        // Differing values are reported by EXPECT; false means only that the data ran out.
        if (popup && !ExpectMenuItems(r, item.children, item.childCount)) return false;
    }
    return true;
}

void ExpectMenu(const MENUTEMPLATEA& table, const std::vector<uint8_t>& bytes) {
    SpanReader r(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(r.Take(4));
    EXPECT_EQ(r.Word(), 0); // version
    EXPECT_EQ(r.Word(), 0); // header size
    EXPECT_TRUE(ExpectMenuItems(&r, table.items, table.itemCount));
    // Leftover bytes mean that the compiled menu has more than the table's items.
    EXPECT_FALSE(r.Take(1)) << "bytes after the menu";
}

// String `id` of the string table's block that holds it.
std::string StringOf(const std::vector<uint8_t>& block, uint32_t id) {
    SpanReader r(block.data(), block.data() + block.size());
    // The strings have a length and no closing zero, so the earlier ones must be read to reach the
    // wanted one. String 37 is in slot 37 % 16 = 5 of its block.
    for (uint32_t i = 0; i < 16; i++) {
        if (!r.Take(2)) return "(block cut short)";
        uint16_t length = r.Word();
        if (!r.Take(2 * length)) return "(block cut short)";
        std::string text;
        for (uint16_t k = 0; k < length; k++) {
            uint16_t c = r.Word();
            text += c < 0x80 ? char(c) : '?';
        }
        if (i == id % 16) return text;
    }
    return {};
}

// Compares a compiled icon (its group entry and its one image) with the table's picture;
// answers the ids of the images it used.
std::vector<uint32_t> ExpectIcon(const ResourceEntry& entry, const std::vector<uint8_t>& group,
                                 const std::vector<Compiled>& all) {
    pyxle::platform::user::IconPixels icon;
    EXPECT_TRUE(
        pyxle::platform::user::ParseIcon(static_cast<const char*>(entry.data), entry.size, &icon));
    // The table's picture holds system palette indexes while the compiled image has its own colour
    // table, so pixels are compared by colour and not by index.
    PALETTEENTRY system[256];
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
    ReleaseDC(nullptr, screen);

    std::vector<uint32_t> used;
    SpanReader g(group.data(), group.data() + group.size());
    EXPECT_TRUE(g.Take(6));
    // ASSERT needs a function that returns void, so here each length check is made twice: once to
    // report, once to leave.
    if (!g.Take(6)) return used;
    g.Word();
    EXPECT_EQ(g.Word(), 1);
    uint16_t images = g.Word();
    EXPECT_EQ(images, 1);
    for (uint16_t i = 0; i < images; i++) {
        EXPECT_TRUE(g.Take(14));
        if (!g.Take(14)) return used;
        EXPECT_EQ(g.Byte(), icon.width);
        EXPECT_EQ(g.Byte(), icon.height);
        // Skips colour count, reserved byte, planes, depth and data size; with width, height and
        // the id word that makes the 14 bytes.
        g.Bytes(10);
        uint32_t id = g.Word();
        used.push_back(id);
        const Compiled* image = Find(all, Key{kIconImage, {}}, Key{id, {}});
        EXPECT_TRUE(image) << "icon image " << id;
        if (!image) continue;
        SpanReader r(image->bytes.data(), image->bytes.data() + image->bytes.size());
        EXPECT_TRUE(r.Take(40));
        if (!r.Take(40)) continue;
        uint32_t headerSize = r.Dword();
        int32_t w = int32_t(r.Dword()), h2 = int32_t(r.Dword());
        r.Word();
        uint32_t bits = r.Word();
        r.Bytes(16);
        uint32_t colors = r.Dword();
        r.Dword();
        EXPECT_EQ(headerSize, 40u);
        EXPECT_EQ(w, icon.width);
        // An icon image's header counts the colour rows and the mask rows together, so its height
        // is twice the picture's.
        EXPECT_EQ(h2, 2 * icon.height);
        EXPECT_TRUE(bits == 4 || bits == 8) << bits;
        // A count of 0 stands for the full table: 16 colours at 4 bits, 256 at 8.
        if (colors == 0) colors = 1u << bits;
        EXPECT_TRUE(r.Take(int32_t(colors * 4)));
        if (!r.Take(int32_t(colors * 4)) || (bits != 4 && bits != 8)) continue;
        const uint8_t* table = r.Bytes(int32_t(colors * 4));
        // Rows are padded to whole dwords. For a width of 32 at 4 bits, a colour row is (128 + 31)
        // / 32 * 4 = 16 bytes and a mask row 4.
        const int32_t colorRow = (w * int32_t(bits) + 31) / 32 * 4, maskRow = (w + 31) / 32 * 4;
        EXPECT_TRUE(r.Take((colorRow + maskRow) * icon.height));
        if (!r.Take((colorRow + maskRow) * icon.height)) continue;
        const uint8_t* pixels = r.Bytes(colorRow * icon.height);
        const uint8_t* mask = r.Bytes(maskRow * icon.height);
        // Counted over the whole image, so that a bad picture gives one failure and not one for
        // each pixel.
        int wrong = 0;
        for (int32_t y = 0; y < icon.height; y++) {
            const int32_t row = icon.height - 1 - y; // bottom row first
            for (int32_t x = 0; x < w; x++) {
                int16_t want = icon.pixels[size_t(y) * size_t(w) + size_t(x)];
                // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of the row's second
                // byte. A set bit means transparent.
                bool clear = (mask[row * maskRow + x / 8] & (0x80 >> (x % 8))) != 0;
                uint8_t byte = pixels[row * colorRow + (bits == 8 ? x : x / 2)];
                // At 4 bits a byte holds two pixels, the even x in its high half.
                uint32_t index = bits == 8 ? byte : (x % 2 ? byte & 15 : byte >> 4);
                // A negative value is a transparent pixel: only its mask bit matters, and its
                // colour is ignored.
                if (want < 0) {
                    wrong += !clear;
                    continue;
                }
                // The index is held to the last colour, so a pixel beyond a short table does not
                // read past it. Entries are stored blue, green, red.
                const uint8_t* c = table + 4 * std::min(index, colors - 1);
                const PALETTEENTRY& e = system[want];
                wrong += clear || c[0] != e.peBlue || c[1] != e.peGreen || c[2] != e.peRed;
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels of icon image " << id;
    }
    return used;
}

// The MinGW-w64 resource compilers on this machine.
std::vector<std::string> ResourceCompilers() {
    std::vector<std::string> found;
    for (const char* name : {"x86_64-w64-mingw32-windres", "i686-w64-mingw32-windres"})
        if (Shell(std::string("command -v ") + name + " >/dev/null") == 0) found.push_back(name);
    return found;
}

class WinresTest : public PlatformTest {};

TEST_F(WinresTest, CompiledScriptHoldsEveryTableResourceAsTheTableHasIt) {
    std::vector<std::string> compilers = ResourceCompilers();
    if (compilers.empty()) GTEST_SKIP() << "no MinGW-w64 windres (g++-mingw-w64) here";
    const std::string tool = ProgramFolder() + "/pyxle-winres";
    // A missing windres skips the test, but the script writer comes from our own build, so its
    // absence is a failure.
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << tool;
    TempDir dir;
    ASSERT_EQ(Shell(tool + " " + dir.path(), dir.path() + "/stderr"), 0)
        << Text(ReadAll(dir.path() + "/stderr"));
    size_t count = 0;
    const ResourceEntry* table = SaverResourceTable(&count);
    ASSERT_GT(count, 0u);

    for (const std::string& windres : compilers) {
        SCOPED_TRACE(windres);
        const std::string res = dir.path() + "/" + windres + ".res";
        const std::string log = dir.path() + "/windres.log";
        // The include folder lets windres find the files that the script refers to, and "-O res"
        // asks for the plain resource format that ReadRes parses.
        ASSERT_EQ(Shell(windres + " -O res -I " + dir.path() + " -i " + dir.path() +
                            "/Pyxle.rc -o " + res,
                        log),
                  0)
            << Text(ReadAll(log));
        std::vector<Compiled> all;
        ASSERT_TRUE(ReadRes(ReadAll(res), &all));

        // Points into `all`, which must not change from here on. A string block may appear several
        // times, once for each of its strings.
        std::vector<const Compiled*> matched;
        for (size_t i = 0; i < count; i++) {
            const ResourceEntry& entry = table[i];
            Key type = KeyOf(entry.type), name = KeyOf(entry.name);
            SCOPED_TRACE("type " + (type.name.empty() ? std::to_string(type.id) : type.name) +
                         ", name " + (name.name.empty() ? std::to_string(name.id) : name.name));
            // The strings of a string table come in blocks of 16, numbered from 1.
            const bool string = type.name.empty() && type.id == uintptr_t(RT_STRING);
            // String 37 is looked for in block 37 / 16 + 1 = 3.
            const Compiled* c = Find(all, type, string ? Key{name.id / 16 + 1, {}} : name);
            ASSERT_TRUE(c) << "missing from the compiled resources";
            matched.push_back(c);
            // Named types get 0, which matches none of the cases below, so they are compared byte
            // for byte like other raw data.
            const uint32_t kind = type.name.empty() ? type.id : 0;
            if (kind == uintptr_t(RT_MENU)) {
                ExpectMenu(*static_cast<const MENUTEMPLATEA*>(entry.data), c->bytes);
            } else if (kind == uintptr_t(RT_DIALOG)) {
                ExpectDialog(*static_cast<const DLGTEMPLATEA*>(entry.data), c->bytes);
            } else if (kind == uintptr_t(RT_STRING)) {
                EXPECT_EQ(StringOf(c->bytes, name.id),
                          std::string(static_cast<const char*>(entry.data), entry.size));
            } else if (kind == uintptr_t(RT_GROUP_ICON)) {
                // The table has no entries for the single images, so those the group refers to are
                // marked here; otherwise the last loop would report them as extra.
                for (uint32_t image : ExpectIcon(entry, c->bytes, all))
                    matched.push_back(Find(all, Key{kIconImage, {}}, Key{image, {}}));
            } else {
                const auto* bytes = static_cast<const uint8_t*>(entry.data);
                EXPECT_EQ(c->bytes, std::vector<uint8_t>(bytes, bytes + entry.size));
            }
        }
        // The other direction: each compiled resource must be one that a table entry led to,
        // compared by address.
        for (const Compiled& c : all) {
            bool known = false;
            for (const Compiled* m : matched) known = known || m == &c;
            EXPECT_TRUE(known) << "a resource the table does not have: type "
                               << (c.type.name.empty() ? std::to_string(c.type.id) : c.type.name)
                               << ", name "
                               << (c.name.name.empty() ? std::to_string(c.name.id) : c.name.name);
        }
    }
}

// Entries the script cannot carry are refused with the reason, never left out.
TEST_F(WinresTest, EntriesTheScriptCannotCarryAreRefused) {
    // The text's last two bytes are above 0x7F. The dialog around it has its signature and a font,
    // which leaves the text as the reason for refusal.
    static const DLGITEMTEMPLATEA kItem[] = {
        {"Static", "caf\xc3\xa9", SS_LEFT, 0, 0, 0, 10, 10, 0xFFFF}};
    static const DLGTEMPLATEA kAccented{DLGTEMPLATE_SIGNATURE, DS_SETFONT, 0, 10,   10, "A", 8,
                                        "MS Sans Serif",       0,          1, kItem};
    // Has 0 where the signature belongs, and no items.
    static const DLGTEMPLATEA kUnsigned{0, DS_SETFONT,      0, 10, 10,     "A",
                                        8, "MS Sans Serif", 0, 0,  nullptr};
    static const char kBytes[] = "x";
    // Each case pairs an entry with a piece of the message expected for it.
    const struct {
        const char* what;
        ResourceEntry entry;
        const char* says;
    } kCases[] = {
        {"a bitmap", {RT_BITMAP, MAKEINTRESOURCEA(1), kBytes, 1}, "cannot write"},
        {"a name with a blank", {"FLIC", "two words", kBytes, 1}, "cannot write"},
        {"a dialog that is no template",
         {RT_DIALOG, MAKEINTRESOURCEA(7), &kUnsigned, sizeof kUnsigned},
         "no dialog template"},
        {"text beyond ASCII",
         {RT_DIALOG, MAKEINTRESOURCEA(7), &kAccented, sizeof kAccented},
         "beyond ASCII"},
        {"an icon that is no picture",
         {RT_GROUP_ICON, MAKEINTRESOURCEA(5), kBytes, 1},
         "no icon picture"},
    };
    for (const auto& c : kCases) {
        pyxle::winres::ResourceScript script;
        std::string problem;
        EXPECT_FALSE(pyxle::winres::MakeResourceScript(&c.entry, 1, &script, &problem)) << c.what;
        // The message is checked too, so a refusal for some other reason does not pass.
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.what << ": " << problem;
    }
}

} // namespace
