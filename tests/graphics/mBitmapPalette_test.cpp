// mBitmap palettes: the default palette and its resource, nearest colours, translation
// tables, colour changes that keep the picture, and identity palettes on the three displays.
#include "tests/graphics/BitmapTest.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The built-in default palette, red,green,blue by index, eight entries a row.
const char kDefaultRows[] = R"rows(
| 0–7 | 0,0,0 \| 191,0,0 \| 0,191,0 \| 191,191,0 \| 0,0,191 \| 191,0,191 \| 0,191,191 \| 192,192,192 |
| 8–15 | 192,220,192 \| 164,200,240 \| 2,2,2 \| 25,25,25 \| 71,2,25 \| 25,13,71 \| 0,81,0 \| 46,58,0 |
| 16–23 | 92,35,0 \| 143,10,0 \| 0,69,46 \| 46,46,46 \| 92,23,46 \| 0,58,92 \| 46,35,92 \| 92,12,92 |
| 24–31 | 0,44,149 \| 46,21,149 \| 0,26,220 \| 46,3,220 \| 21,102,21 \| 67,79,21 \| 113,56,21 \| 164,30,21 |
| 32–39 | 219,2,21 \| 21,90,67 \| 67,67,67 \| 113,44,67 \| 164,19,67 \| 21,79,113 \| 67,56,113 \| 113,33,113 |
| 40–47 | 164,7,113 \| 21,64,170 \| 67,41,170 \| 113,18,170 \| 21,47,241 \| 67,24,241 \| 113,1,241 \| 41,121,41 |
| 48–55 | 87,98,41 \| 133,75,41 \| 183,50,41 \| 239,22,41 \| 41,110,87 \| 87,87,87 \| 133,64,87 \| 183,39,87 |
| 56–63 | 239,11,87 \| 41,98,133 \| 87,75,133 \| 133,52,133 \| 183,27,133 \| 41,84,190 \| 87,61,190 \| 133,38,190 |
| 64–71 | 183,13,190 \| 3,181,9 \| 60,153,9 \| 106,130,9 \| 152,107,9 \| 202,81,9 \| 3,169,60 \| 60,140,60 |
| 72–79 | 106,117,60 \| 152,94,60 \| 202,69,60 \| 3,157,106 \| 60,129,106 \| 106,106,106 \| 152,83,106 \| 202,57,106 |
| 80–87 | 3,146,152 \| 60,117,152 \| 106,94,152 \| 152,71,152 \| 202,46,152 \| 3,131,209 \| 60,103,209 \| 106,80,209 |
| 88–95 | 152,57,209 \| 202,32,209 \| 20,199,27 \| 77,171,27 \| 123,148,27 \| 169,125,27 \| 220,99,27 \| 20,186,77 |
| 96–103 | 77,158,77 \| 123,135,77 \| 169,112,77 \| 220,87,77 \| 20,175,123 \| 77,146,123 \| 123,123,123 \| 169,100,123 |
| 104–111 | 220,75,123 \| 20,163,169 \| 77,135,169 \| 123,112,169 \| 169,89,169 \| 220,64,169 \| 20,149,226 \| 77,121,226 |
| 112–119 | 123,98,226 \| 169,75,226 \| 220,49,226 \| 37,216,44 \| 94,187,44 \| 140,164,44 \| 186,141,44 \| 237,116,44 |
| 120–127 | 37,203,94 \| 94,175,94 \| 140,152,94 \| 186,129,94 \| 237,103,94 \| 37,192,140 \| 94,163,140 \| 140,140,140 |
| 128–135 | 186,117,140 \| 237,92,140 \| 37,180,186 \| 94,152,186 \| 140,129,186 \| 186,106,186 \| 237,80,186 \| 37,166,243 |
| 136–143 | 94,138,243 \| 140,115,243 \| 186,92,243 \| 237,66,243 \| 53,246,4 \| 110,217,4 \| 156,194,4 \| 202,171,4 |
| 144–151 | 253,146,4 \| 53,232,60 \| 110,203,60 \| 156,180,60 \| 202,157,60 \| 253,132,60 \| 53,219,110 \| 110,191,110 |
| 152–159 | 156,168,110 \| 202,145,110 \| 253,120,110 \| 53,208,156 \| 110,179,156 \| 156,156,156 \| 202,133,156 \| 253,108,156 |
| 160–167 | 53,196,202 \| 110,168,202 \| 156,145,202 \| 202,122,202 \| 253,97,202 \| 126,233,19 \| 172,210,19 \| 218,187,19 |
| 168–175 | 69,247,75 \| 126,219,75 \| 172,196,75 \| 218,173,75 \| 69,235,126 \| 126,206,126 \| 172,183,126 \| 218,160,126 |
| 176–183 | 69,223,172 \| 126,195,172 \| 172,172,172 \| 218,149,172 \| 69,212,218 \| 126,183,218 \| 172,160,218 \| 218,137,218 |
| 184–191 | 140,247,34 \| 186,224,34 \| 232,201,34 \| 140,233,89 \| 186,210,89 \| 232,187,89 \| 83,249,140 \| 140,221,140 |
| 192–199 | 186,198,140 \| 232,175,140 \| 83,238,186 \| 140,209,186 \| 186,186,186 \| 232,163,186 \| 83,226,232 \| 140,198,232 |
| 200–207 | 186,175,232 \| 232,152,232 \| 200,238,48 \| 246,215,48 \| 154,247,103 \| 200,224,103 \| 246,201,103 \| 154,234,154 |
| 208–215 | 200,211,154 \| 246,188,154 \| 97,251,200 \| 154,223,200 \| 200,200,200 \| 246,177,200 \| 97,240,246 \| 154,211,246 |
| 216–223 | 200,188,246 \| 246,165,246 \| 213,251,61 \| 213,237,116 \| 167,247,167 \| 213,224,167 \| 167,236,213 \| 213,213,213 |
| 224–231 | 225,250,129 \| 225,237,179 \| 179,248,225 \| 225,225,225 \| 237,249,191 \| 237,237,237 \| 248,248,248 \| 0,0,1 |
| 232–239 | 0,0,2 \| 0,0,3 \| 0,0,4 \| 0,0,5 \| 0,0,6 \| 0,0,7 \| 0,0,8 \| 0,0,9 |
| 240–247 | 0,0,10 \| 0,0,11 \| 0,0,12 \| 0,0,13 \| 0,0,14 \| 0,0,15 \| 255,251,240 \| 160,160,164 |
| 248–255 | 128,128,128 \| 255,0,0 \| 0,255,0 \| 255,255,0 \| 0,0,255 \| 255,0,255 \| 0,255,255 \| 255,255,255 |
)rows";

// Turns the text table into colours in index order, so that the tests have a list that does not
// come from the code they check. Each row starts with its index range, which serves as a check on
// the count; the cells after it are scanned until no triple is left. The caller still has to check
// for 256 entries, because a malformed cell ends its row early without a message of its own.
std::vector<RGBQUAD> ParseDefaultRows() {
    std::vector<RGBQUAD> colors;
    std::string text = kDefaultRows;
    size_t at = 0;
    while (at < text.size()) {
        // The text must end with a newline. Without one, find would give npos for the last row,
        // end + 1 would wrap to 0 and the loop would start again at the top.
        size_t end = text.find('\n', at);
        std::string row = text.substr(at, end - at);
        at = end + 1;
        // The raw string begins with a newline, so the first row found is empty.
        if (row.empty()) continue;
        // "| first–last | r,g,b \| r,g,b ... |"
        size_t cells = row.find('|', 1) + 1;
        // stoul stops at the dash of the range, so for the second row it reads 8, which must equal
        // the number of colours collected so far. A missing or extra cell therefore shows up at
        // the start of the next row.
        EXPECT_EQ(std::stoul(row.substr(2)), colors.size()) << row;
        std::string rest = row.substr(cells);
        int r, g, b, used;
        const char* p = rest.c_str();
        // %n stores how many characters were read but does not count towards the result, so a full
        // triple gives 3. At the end of the row sscanf returns EOF and the loop stops.
        while (std::sscanf(p, " %d,%d,%d%n", &r, &g, &b, &used) == 3) {
            colors.push_back(Rgb(BYTE(r), BYTE(g), BYTE(b)));
            p += used;
            while (*p == ' ' || *p == '\\' || *p == '|') p++;
        }
    }
    return colors;
}

// Appends the low byte first, as RIFF files store numbers, and drops anything above 16 bits. 0x300
// becomes 00 03.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// The low half goes first, so the four bytes come out in little-endian order on any host.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
// Appends four characters and no terminator; the code passed must have at least four, which is why
// "PAL " carries its space.
void PutCode(std::vector<uint8_t>& v, const char* code) {
    for (int i = 0; i < 4; i++) v.push_back(uint8_t(code[i]));
}

// Colour i of a palette file: (i, 255 - i, 99), with flags that must not reach the table.
RGBQUAD FileColor(uint32_t i) {
    // The blue of 99 sets these colours apart from the (1, 2, 3) filler that the tests use for
    // untouched entries. The BYTE casts wrap, so entry 256 of an overlong file has the same colour
    // as entry 0.
    return Rgb(BYTE(i), BYTE(255 - i), 99);
}

// A RIFF "PAL " file whose "data" chunk holds `entries` entries and says `count`; the chunk's
// size is its true one unless `chunkSize` says otherwise. `before` adds a chunk ahead of it.
std::vector<uint8_t> PalFile(uint32_t count, uint32_t entries, int64_t chunkSize = -1,
                             const char* form = "PAL ", bool before = false) {
    // Builds the file from the inside out, because each size field needs the length of what
    // follows it. The chunk's content is a LOGPALETTE: version 0x300, the count, then four bytes
    // an entry.
    std::vector<uint8_t> data;
    Put16(data, 0x300);
    Put16(data, count);
    for (uint32_t i = 0; i < entries; i++) {
        RGBQUAD c = FileColor(i);
        // File order is red, green, blue, flags, whereas RGBQUAD keeps blue first, so a loader
        // that copies entries whole would swap red and blue. The flags byte is not zero, so the
        // tests notice if it ends up in rgbReserved.
        for (BYTE b : {c.rgbRed, c.rgbGreen, c.rgbBlue, BYTE(PC_RESERVED)}) data.push_back(b);
    }
    std::vector<uint8_t> body;
    PutCode(body, form);
    // The extra chunk has an odd size of 3 followed by a pad byte, since RIFF chunks start on even
    // offsets. A reader that steps over 3 bytes instead of 4 lands on the pad and misses the
    // "data" chunk.
    if (before) {
        PutCode(body, "junk");
        Put32(body, 3);
        for (uint8_t b : {1, 2, 3, 0}) body.push_back(b);
    }
    PutCode(body, "data");
    // A given size goes into the field as it is while the data stays whole, so the field can claim
    // less or more than is there. Any negative value means the true size.
    Put32(body, chunkSize < 0 ? uint32_t(data.size()) : uint32_t(chunkSize));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> file;
    PutCode(file, "RIFF");
    // The outer size counts the form code and the chunks and is right when the file is built.
    // Tests that shorten the vector afterwards leave it too large.
    Put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// Fixture for the palette tests. AddPalette must run before the bitmap or the LoadDefaultPalette
// call that should see the resource, because the colours are read at that moment.
class BitmapPaletteTest : public BitmapTest {
protected:
    void AddPalette(const std::vector<uint8_t>& bytes) {
        // The resource is registered under the same module handle that gResourceInstance holds, so
        // a lookup through that variable can find it.
        gResourceInstance = GetModuleHandleA(nullptr);
        TestAddResource(gResourceInstance, "PALETTE", "default", bytes.data(),
                        uint32_t(bytes.size()));
    }
    // Both arguments must have 256 entries. The reserved byte gets a check of its own, because
    // later tests compare whole tables with memcmp, where a stray value there would count as a
    // difference.
    static void ExpectDefault(const RGBQUAD* colors, const std::vector<RGBQUAD>& table) {
        for (int i = 0; i < 256; i++) {
            EXPECT_TRUE(SameColor(colors[i], table[i])) << i;
            EXPECT_EQ(colors[i].rgbReserved, 0) << i;
        }
    }
};

TEST_F(BitmapPaletteTest, BuiltInDefaultPaletteEntryByEntry) {
    std::vector<RGBQUAD> table = ParseDefaultRows();
    ASSERT_EQ(table.size(), 256u);
    // The built-in table has to appear in two situations: with no module to search, and with a
    // module to which no palette resource was added.
    for (bool instance : {false, true}) {
        SCOPED_TRACE(instance);
        gResourceInstance = instance ? GetModuleHandleA(nullptr) : nullptr;
        std::array<RGBQUAD, 256> out;
        // (1, 2, 3) is not a default colour, so an entry that the call fails to write shows up in
        // the comparison.
        out.fill(Rgb(1, 2, 3));
        EXPECT_EQ(mBitmap::LoadDefaultPalette(out.data()), 0);
        ExpectDefault(out.data(), table);
        // Index 249 is pure red. Reading its members by name pins the channel order without going
        // through the Rgb helper, where red and blue swapped on both sides would go unnoticed.
        EXPECT_EQ(out[249].rgbBlue, 0);
        EXPECT_EQ(out[249].rgbGreen, 0);
        EXPECT_EQ(out[249].rgbRed, 255);
    }
    // An 8-bit bitmap gets the same table when it is constructed, without any call to SetColors.
    mBitmap b(2, 2, 8);
    ExpectDefault(b.info->colors, table);
    EXPECT_TRUE(TestMessageBoxes().empty());
}

TEST_F(BitmapPaletteTest, PaletteResourceGivesTheColours) {
    AddPalette(PalFile(256, 256));
    mBitmap b(2, 2, 8);
    for (uint32_t i = 0; i < 256; i++) {
        EXPECT_TRUE(SameColor(b.info->colors[i], FileColor(i))) << i;
        EXPECT_EQ(b.info->colors[i].rgbReserved, 0) << i;
    }
    mBitmap section;
    ASSERT_EQ(section.CreateSection(4, 4, 0), 1);
    // 1024 bytes are 256 entries of four. Comparing them raw covers the reserved bytes too, so
    // both ways of creation must load exactly the same table.
    EXPECT_EQ(std::memcmp(section.info->colors, b.info->colors, 1024), 0);
    EXPECT_TRUE(TestMessageBoxes().empty());
    EXPECT_EQ(TestLiveGlobalBlocks(), 2u); // the first block, the section's colours
}

// Damaged or partial resources: never more than 256 entries, never past the resource's bytes
// or the chunk's, the whole entries that are there read, the built-in table where the palette
// cannot be found at all.
TEST_F(BitmapPaletteTest, DamagedPaletteResources) {
    std::vector<RGBQUAD> table = ParseDefaultRows();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int read; // entries taken from the file; -1: the built-in table
    };
    std::vector<uint8_t> cut5 = PalFile(10, 10);
    // Takes off 20 bytes. The count of 10 and the chunk size of 44 still promise all the entries,
    // so the resource's own length has to set the limit.
    cut5.resize(cut5.size() - 5 * 4); // entries 5 to 9 missing
    std::vector<uint8_t> partial = PalFile(10, 10);
    // Takes off 18 bytes: entries 6 to 9 and two bytes of entry 5. Five whole entries are left,
    // and the half one must not be used.
    partial.resize(partial.size() - 4 * 4 - 2); // entry 5 half there
    std::vector<uint8_t> header = PalFile(4, 4);
    // 12 bytes of RIFF header and 8 of chunk header leave 2, which is the version without the
    // count.
    header.resize(22); // the chunk header and half the LOGPALETTE header
    std::vector<uint8_t> formOnly = PalFile(3, 3);
    // Ends right after the form code, so there is not even a chunk header to read.
    formOnly.resize(12);
    std::vector<uint8_t> otherChunk = PalFile(3, 3);
    // Bytes 12 to 15 are the chunk code. Changing its last letter makes this an unknown chunk, and
    // no other follows.
    otherChunk[15] = ' '; // "dat "
    // The number read is the smallest of four limits: 256, the count, the entries that fit the
    // chunk and those that fit the resource. With a chunk size of 4 + 3 * 4, ten entries give 3.
    // The size 0xFFFFFFFF passes as a positive int64_t, so it is written as it is; adding it to an
    // offset in 32 bits would wrap. A count of 0 is still a palette that was found: nothing is
    // written and the built-in table does not step in.
    Case cases[] = {
        {"valid", PalFile(3, 3), 3},
        {"after another chunk", PalFile(3, 3, -1, "PAL ", true), 3},
        {"empty", {}, -1},
        {"short", {'R', 'I', 'F', 'F', 4, 0}, -1},
        {"other form", PalFile(3, 3, -1, "AVI "), -1},
        {"form header only", formOnly, -1},
        {"no data chunk", otherChunk, -1},
        {"chunk without header", PalFile(3, 3, 2), -1},
        {"header cut", header, -1},
        {"count 300", PalFile(300, 300), 256},
        {"count 65535, 2 there", PalFile(65535, 2), 2},
        {"count above the chunk", PalFile(10, 10, 4 + 3 * 4), 3},
        {"count above the bytes", cut5, 5},
        {"half an entry", partial, 5},
        {"huge chunk", PalFile(2, 2, 0xFFFFFFFF), 2},
        {"count 0", PalFile(0, 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset platform and adds its own bytes under the same type and
        // name, so it does not depend on the case before it.
        TestResetPlatform();
        AddPalette(c.bytes);
        // One spare entry on each side of the 256 that are handed over. Writing before or past the
        // table would change out[0] or out[257].
        RGBQUAD out[258];
        for (RGBQUAD& q : out) q = Rgb(1, 2, 3);
        // The result is 0 for a good file, a damaged one and the fallback alike, so it does not
        // tell a caller where the colours came from.
        EXPECT_EQ(mBitmap::LoadDefaultPalette(out + 1), 0);
        EXPECT_TRUE(SameColor(out[0], Rgb(1, 2, 3)));
        EXPECT_TRUE(SameColor(out[257], Rgb(1, 2, 3)));
        for (int i = 0; i < 256; i++) {
            // Entries that a found file does not supply keep what the caller had in them. For the
            // case with 5 whole entries, 0 to 4 come from the file and 5 to 255 stay (1, 2, 3). A
            // caller that needs a full table must fill it beforehand.
            RGBQUAD expected = c.read < 0 ? table[i] : i < c.read ? FileColor(i) : Rgb(1, 2, 3);
            ASSERT_TRUE(SameColor(out[1 + i], expected)) << i;
        }
        EXPECT_TRUE(TestMessageBoxes().empty());
        EXPECT_EQ(TestLiveGlobalBlocks(), 0u);
    }
}

// The distance is the sum of the squared channel differences, and the search runs upwards from
// index 0. The far colour is so remote from the probes that the entries placed by hand decide each
// result, apart from the probe that is the far colour itself.
TEST_F(BitmapPaletteTest, NearestColor) {
    mBitmap b(2, 2, 8);
    std::vector<RGBQUAD> far(256, Rgb(200, 0, 200));
    b.SetColors(far.data(), 0, 256);
    RGBQUAD dark = Rgb(0, 0, 0), light = Rgb(20, 20, 20);
    // The probe (10, 10, 10) is 3 * 10 * 10 = 300 away from both colours. The later index is
    // written first, so the result follows the index and not the order of the writes.
    b.SetColors(&dark, 3, 1);
    b.SetColors(&light, 1, 1);
    RGBQUAD probe = Rgb(10, 10, 10);
    EXPECT_EQ(b.NearestColor(&probe), 1); // both at 300: the lower index

    // Wipes the two entries set above, so that indices 9 and 12 are now the only ones that differ.
    b.SetColors(far.data(), 0, 256);
    RGBQUAD nearly = Rgb(100, 100, 101), exact = Rgb(100, 100, 100);
    b.SetColors(&nearly, 9, 1);
    b.SetColors(&exact, 12, 1);
    // Index 12 would match exactly, but index 9 is found first. Callers therefore cannot count on
    // an exact match when a colour one step away has a lower index.
    EXPECT_EQ(b.NearestColor(&exact), 9); // a distance of 1 ends the search
    RGBQUAD reserved = Rgb(200, 0, 200);
    reserved.rgbReserved = 5; // not compared
    EXPECT_EQ(b.NearestColor(&reserved), 0);
    RGBQUAD gray = Rgb(90, 90, 90); // 321 from index 9, 300 from index 12
    EXPECT_EQ(b.NearestColor(&gray), 12);

    mBitmap empty;
    // Without a colour table there is nothing to search, and the result is -1. That holds for the
    // placeholder and for 24-bit pixels, so a caller must check before using the result as an
    // index.
    EXPECT_EQ(empty.NearestColor(&probe), -1);
    mBitmap deep(2, 2, 24);
    EXPECT_EQ(deep.NearestColor(&probe), -1);
}

// Follows one source through its states: an identity table, an active one, a smaller target,
// removal and failed allocation. A result of 0 has several meanings here, from equal colours to no
// memory, so the state of remapBlock has to be checked as well.
TEST_F(BitmapPaletteTest, BuildRemap) {
    mBitmap source(4, 4, 8), target(4, 4, 8);
    // Identical colours (the reserved byte aside): the identity, not active.
    RGBQUAD marked = source.info->colors[40];
    marked.rgbReserved = 9;
    source.SetColors(&marked, 40, 1);
    // The result is 0 because no index changes, yet a table is built and the target and its
    // version are recorded. The version lets a later copy see that the target's colours have
    // changed since.
    EXPECT_EQ(source.BuildRemap(&target), 0);
    ASSERT_NE(source.info->remapTable, nullptr);
    for (int i = 0; i < 256; i++) EXPECT_EQ(source.info->remapTable[i], i) << i;
    EXPECT_EQ(source.info->remapActive, 0u);
    EXPECT_EQ(source.remapTarget, &target);
    EXPECT_EQ(source.remapVersion, target.info->paletteVersion);

    // Only index 5 differs: it goes to the target entry nearest to it.
    RGBQUAD odd = Rgb(250, 1, 1); // nearest default entry: 249 (255, 0, 0)
    // SetColors ends the link to the target but keeps the block, so the block read on the next
    // line is the one that the rebuild fills again.
    source.SetColors(&odd, 5, 1);
    HGLOBAL block = source.remapBlock;
    EXPECT_EQ(source.BuildRemap(&target), 1);
    EXPECT_EQ(source.remapBlock, block); // built once, reused
    for (int i = 0; i < 256; i++) EXPECT_EQ(source.info->remapTable[i], i == 5 ? 249 : i) << i;
    EXPECT_EQ(source.info->remapActive, 1u);

    // A smaller target: every index maps inside it.
    mBitmap small(4, 4, 4);
    // The table still has 256 entries, because it is indexed by the source's pixels, but its
    // values are indices of the target, which has 16 colours.
    source.BuildRemap(&small);
    for (int i = 0; i < 256; i++) EXPECT_LT(source.info->remapTable[i], 16) << i;

    // A null target is the way to drop the translation: the block is freed and the pointers into
    // it are cleared.
    EXPECT_EQ(source.BuildRemap(nullptr), 0);
    EXPECT_EQ(source.remapBlock, nullptr);
    EXPECT_EQ(source.info->remapTable, nullptr);
    EXPECT_EQ(source.remapTarget, nullptr);

    mBitmap empty;
    // If either side has no colour table, the result is 0 and no block is left.
    EXPECT_EQ(empty.BuildRemap(&target), 0);
    EXPECT_EQ(source.BuildRemap(&empty), 0);
    EXPECT_EQ(source.remapBlock, nullptr);
    // The pixel blocks of source, target and small. The empty bitmap owns none, and the table is
    // gone.
    EXPECT_EQ(TestLiveGlobalBlocks(), 3u);

    // The table's block was freed above, so this build has to allocate again, and that allocation
    // is the one that fails. No half-made table may remain.
    TestFailAllocation(1);
    EXPECT_EQ(source.BuildRemap(&target), 0);
    ExpectReport("Out of memory");
    EXPECT_EQ(source.remapBlock, nullptr);
    EXPECT_EQ(source.info->remapTable, nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), 3u);
}

// New colours are set and each pixel moves to the index where its old colour now is, so the
// picture looks the same. Swapping two entries gives a result that can be predicted exactly:
// indices 1 and 2 trade places and the others stay.
TEST_F(BitmapPaletteTest, SetColorsRemappedSwappingTwoEntries) {
    for (int32_t height : {3, -3}) {
        SCOPED_TRACE(height);
        mBitmap b(5, height, 8);
        BitmapInfo* i = b.info;
        // Fills whole rows, padding included: the width is 5 but the stride is 8, so 24 bytes take
        // the values 0 to 3 in turn. The check below covers the padding too, so the translation
        // runs over full strides.
        for (int32_t k = 0; k < i->stride * i->height; k++) i->bits[k] = uint8_t(k % 4);
        // For 8-bit pixels the low byte, 2, is the index that counts. After the swap that colour
        // is at 1, and the result is plain 1: the upper bits are gone.
        b.SetTransparent(0x302);
        // Copies the two entries in reverse order before the call, since the table they come from
        // is about to be overwritten.
        RGBQUAD swapped[2] = {i->colors[2], i->colors[1]};
        uint32_t version = i->paletteVersion;
        b.SetColorsRemapped(swapped, 1, 2);
        // One call raises the version by one, however many entries it changes.
        EXPECT_EQ(i->paletteVersion, version + 1);
        for (int32_t k = 0; k < i->stride * i->height; k++) {
            uint8_t was = uint8_t(k % 4);
            EXPECT_EQ(i->bits[k], was == 1 ? 2 : was == 2 ? 1 : was) << k;
        }
        EXPECT_EQ(i->transparentIndex, 1u);

        // Colours that stay: pixels stay.
        std::vector<uint8_t> before(i->bits, i->bits + i->stride * i->height);
        // The source here is the bitmap's own table, so the entries passed in overlap the ones
        // being written.
        b.SetColorsRemapped(i->colors + 7, 7, 1);
        EXPECT_EQ(std::memcmp(i->bits, before.data(), before.size()), 0);
        EXPECT_EQ(i->transparentIndex, 1u);
    }

    // Packed pixels: every index of a byte moves.
    mBitmap packed(4, 1, 4);
    // At 4 bits a byte holds two pixels, the left one in the high half. 0x12 is the pair 1, 2 and
    // must become 2, 1, which is 0x21; translating the byte as one index would give something
    // else.
    packed.info->bits[0] = 0x12;
    packed.info->bits[1] = 0x21;
    RGBQUAD swapped[2] = {packed.info->colors[2], packed.info->colors[1]};
    packed.SetColorsRemapped(swapped, 1, 2);
    EXPECT_EQ(packed.info->bits[0], 0x21);
    EXPECT_EQ(packed.info->bits[1], 0x12);

    mBitmap empty;
    empty.SetColorsRemapped(swapped, 0, 2);
    ExpectPlaceholder(empty);
}

// A stage with colours of its own, none equal to a static colour.
std::vector<RGBQUAD> StageColors() {
    std::vector<RGBQUAD> colors(256);
    // No entry of kStatics has a blue of 33, and the red differs at each index. A stage colour is
    // therefore never mistaken for a static one or for its neighbour.
    for (int i = 0; i < 256; i++) colors[i] = Rgb(BYTE(i), BYTE(255 - i), 33);
    return colors;
}

// The twenty colours Windows keeps in the system palette. The first ten sit at slots 0 to 9 and
// the last ten at 246 to 255, so slot 246 is element 246 - 236 = 10 here.
const PALETTEENTRY kStatics[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Copies by member, because PALETTEENTRY starts with red and RGBQUAD with blue. The flags stay 0.
PALETTEENTRY ToEntry(const RGBQUAD& c) {
    return PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
}
// Leaves out peFlags. The test checks the flags of the new palette separately, and the system
// palette is compared by colour alone.
bool SamePe(const PALETTEENTRY& a, const PALETTEENTRY& b) {
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue;
}

// NoStatic and SwitchedNoStatic must give the same palette by different routes: one display starts
// in that state, the other is switched by SetSystemPaletteUse. NoPalette also keeps just black and
// white fixed.
enum class Display { Statics, NoStatic, SwitchedNoStatic, NoPalette };

TEST_F(BitmapPaletteTest, IdentityPaletteOnEachDisplay) {
    for (Display display :
         {Display::Statics, Display::NoStatic, Display::SwitchedNoStatic, Display::NoPalette}) {
        SCOPED_TRACE(int(display));
        TestResetPlatform();
        if (display == Display::NoStatic) TestSetDisplayNoStatic(true);
        if (display == Display::NoPalette) TestSetDisplayNoPalette(true);
        if (display == Display::SwitchedNoStatic) {
            HDC screen = GetDC(nullptr);
            // The call returns the previous setting. The device context is released straight
            // after, so the switch has to outlast it for MakeIdentityPalette to see it.
            EXPECT_EQ(SetSystemPaletteUse(screen, SYSPAL_NOSTATIC), UINT(SYSPAL_STATIC));
            ReleaseDC(nullptr, screen);
        }
        PALETTEENTRY before[256];
        // Taken before anything is realized; on the display without a palette these colours must
        // still be there at the end.
        TestSystemPalette(before);

        mBitmap stage;
        ASSERT_EQ(stage.CreateSection(16, 16, 0), 1);
        std::vector<RGBQUAD> colors = StageColors();
        stage.SetColors(colors.data(), 0, 256);
        uint32_t version = stage.info->paletteVersion;
        HPALETTE palette = stage.MakeIdentityPalette(0);
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(stage.info->paletteVersion, version + 1);
        // The one block is the section's colour table. Whatever MakeIdentityPalette allocated for
        // its work must have been freed.
        EXPECT_EQ(TestLiveGlobalBlocks(), 1u);

        PALETTEENTRY e[256];
        ASSERT_EQ(GetPaletteEntries(palette, 0, 256, e), 256u);
        for (int i = 0; i < 256; i++) {
            SCOPED_TRACE(i);
            bool statics = display == Display::Statics;
            // With static colours on, 20 slots belong to the system and 236 are free. Otherwise
            // the system keeps the first and the last slot, and 254 are free.
            bool fixed = statics ? (i < 10 || i >= 246) : (i == 0 || i == 255);
            PALETTEENTRY want = ToEntry(colors[i]);
            if (fixed)
                want = display == Display::Statics ? kStatics[i < 10 ? i : i - 236]
                       : i == 0                    ? PALETTEENTRY{0, 0, 0, 0}
                                                   : PALETTEENTRY{255, 255, 255, 0};
            EXPECT_TRUE(SamePe(e[i], want));
            // PC_RESERVED keeps GDI from matching an entry to a colour that is already in the
            // system palette, so each takes a slot of its own. The fixed entries go without it,
            // because they are meant to match the system's colours.
            EXPECT_EQ(e[i].peFlags, fixed ? 0 : PC_RESERVED);
            // The stage's table now holds the palette's colours.
            EXPECT_TRUE(
                SameColor(stage.info->colors[i], Rgb(want.peRed, want.peGreen, want.peBlue)));
        }
        // The DIB section has its own copy of the table inside GDI. It must change together with
        // info->colors, or copies through the memory DC would still use the old colours.
        std::vector<RGBQUAD> section(256);
        GetDIBColorTable(stage.info->memoryDC, 0, 256, section.data());
        EXPECT_EQ(std::memcmp(section.data(), stage.info->colors, 1024), 0);

        // Realized, every entry takes its own system slot; a display without a palette keeps
        // its colours.
        HDC screen = GetDC(nullptr);
        // FALSE asks for a foreground palette. Equal colours at each index afterwards mean that a
        // pixel's value is also its system slot, so copying needs no translation.
        SelectPalette(screen, palette, FALSE);
        RealizePalette(screen);
        ReleaseDC(nullptr, screen);
        PALETTEENTRY system[256];
        TestSystemPalette(system);
        for (int i = 0; i < 256; i++) {
            EXPECT_TRUE(SamePe(system[i], display == Display::NoPalette ? before[i] : e[i])) << i;
        }
        // The palette belongs to the caller, who has to delete it; the stage does not keep it.
        EXPECT_TRUE(DeleteObject(palette));
        EXPECT_TRUE(TestMessageBoxes().empty());
    }
}

// An argument of 1 also moves the pixels to where their colours end up. Two stage colours equal
// each other's static slots, so the move is a visible swap.
TEST_F(BitmapPaletteTest, IdentityPaletteRemapsPixelsWhenAsked) {
    mBitmap stage;
    ASSERT_EQ(stage.CreateSection(4, 1, 0), 1);
    std::vector<RGBQUAD> colors = StageColors();
    colors[3] = Rgb(0, 0, 128);   // static 4
    colors[4] = Rgb(128, 128, 0); // static 3
    stage.SetColors(colors.data(), 0, 256);
    // The section is one row high, so topRow is also the start of its memory and the four pixels
    // can be set directly.
    uint8_t* row = stage.info->topRow;
    row[0] = 3, row[1] = 4, row[2] = 100, row[3] = 0;
    HPALETTE palette = stage.MakeIdentityPalette(1);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(row[0], 4);
    EXPECT_EQ(row[1], 3);
    // Index 100 lies in the free range, so its colour stays where it was and the pixel has no
    // reason to move.
    EXPECT_EQ(row[2], 100);
    DeleteObject(palette);

    mBitmap plain;
    ASSERT_EQ(plain.CreateSection(4, 1, 0), 1);
    plain.SetColors(colors.data(), 0, 256);
    plain.info->topRow[0] = 3;
    palette = plain.MakeIdentityPalette(0);
    // With 0 the pixel keeps its value while the colour under it changes: index 3 was (0, 0, 128)
    // and is now static colour 3, (128, 128, 0).
    EXPECT_EQ(plain.info->topRow[0], 3);
    DeleteObject(palette);
}

TEST_F(BitmapPaletteTest, IdentityPaletteFailures) {
    mBitmap empty;
    // Without a colour table there is nothing to build from, and the bitmap is left as it was.
    EXPECT_EQ(empty.MakeIdentityPalette(0), nullptr);
    ExpectPlaceholder(empty);

    mBitmap stage;
    ASSERT_EQ(stage.CreateSection(4, 4, 0), 1);
    std::vector<RGBQUAD> colors = StageColors();
    stage.SetColors(colors.data(), 0, 256);
    TestFailAllocation(1);
    EXPECT_EQ(stage.MakeIdentityPalette(0), nullptr);
    // The allocation fails before any colour is written, so the stage still has exactly its old
    // table and can go on being used.
    EXPECT_EQ(std::memcmp(stage.info->colors, colors.data(), 1024), 0);
    EXPECT_EQ(TestLiveGlobalBlocks(), 1u);
    // Clears the request, so that it cannot affect an allocation made later.
    TestFailAllocation(0);
}

} // namespace
