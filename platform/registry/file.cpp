// The REGEDIT4 text form of the hive: a reader that gives up at the first line it does not
// understand, and the writer whose output it reads back unchanged.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Corvantis\Pyxle]
//   "speed"=dword:0000003c
//   "name"="text with \\ and \" escaped"
//   "blob"=hex:01,02,(backslash: the list goes on in the next line)
//     03
//   "list"=hex(7):61,00,00
//   @="the default value"
#include "platform/registry/file.h"

#include <algorithm>
#include <cstring>

namespace pyxle::platform::regfile {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kHexLineBreak = 76; // a hex run goes on the next line past this column

// Folds ASCII letters only, whatever the locale. Names that differ in the case of other letters
// count as different.
char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
// The cast matters where char is signed: bytes from 0x80 up would be negative and pass for control
// characters. Tab is let through.
bool IsControl(char c) {
    return uint8_t(c) < 0x20 && c != '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    s = TrimLeft(s);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerChar(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Physical lines of the text, without their LF or CR LF; control characters refused.
class Lines {
public:
    explicit Lines(std::string_view text) : text(text) {}

    // False at the end of the text or on a line with a control character (see `bad`).
    bool Next(std::string_view* line) {
        // After a last line without LF, `pos` is one past the size, hence >= and not ==. A final
        // LF gives no extra empty line.
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view s = text.substr(pos, end - pos);
        pos = end + 1;
        // Only one CR before the LF is dropped; a CR anywhere else is a control character and
        // makes the text bad.
        if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
        if (std::any_of(s.begin(), s.end(), IsControl)) {
            bad = true;
            return false;
        }
        *line = s;
        return true;
    }

    // Tells a refused line from the plain end of the text, as Next answers false for both.
    // ParseHive looks at it after its loop.
    bool bad = false;

private:
    // A view only: the text must outlive this object and the lines it gives out.
    std::string_view text;
    size_t pos = 0;
};

// A quoted string at the start of `s` with \\ and \" escapes; `s` moves past it.
bool ReadQuoted(std::string_view* s, std::string* out) {
    if (s->empty() || s->front() != '"') return false;
    size_t i = 1;
    out->clear();
    while (i < s->size()) {
        char c = (*s)[i++];
        if (c == '"') {
            s->remove_prefix(i);
            return true;
        }
        if (c == '\\') {
            if (i >= s->size()) return false;
            c = (*s)[i++];
            // Only these two escapes exist, so "\n" in a file is refused and not taken as a line
            // feed.
            if (c != '\\' && c != '"') return false;
        }
        out->push_back(c);
    }
    return false;
}

// Comma-separated two-digit hex bytes; a line ending in a comma and a backslash goes on.
bool ReadHexBytes(std::string_view s, Lines& lines, std::vector<uint8_t>* out) {
    s = Trim(s);
    // No digits at all is a value of zero bytes, which AppendHex writes the same way.
    if (s.empty()) return true;
    for (;;) {
        if (s.size() < 2) return false;
        int hi = HexDigit(s[0]), lo = HexDigit(s[1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(uint8_t(hi * 16 + lo));
        s = TrimLeft(s.substr(2));
        if (s.empty()) return true;
        if (s.front() != ',') return false;
        // A comma must be followed by another byte or by a backslash that ends the line. A comma
        // at the very end leaves `s` empty, and the size test at the top of the loop refuses it.
        s = TrimLeft(s.substr(1));
        if (!s.empty() && s.front() == '\\') {
            // Takes the following line out of `lines`, so ParseHive does not see it as a line of
            // its own. A blank or comment line in the middle of the list is refused.
            if (!Trim(s.substr(1)).empty() || !lines.Next(&s)) return false;
            s = Trim(s);
        }
    }
}

// One to eight hex digits, most significant first (the writer gives eight).
bool ReadDword(std::string_view s, uint32_t* value) {
    if (s.empty() || s.size() > 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        // Each digit moves the earlier ones up four bits: "3c" gives 3, then 3 * 16 + 12 = 60. At
        // most eight digits keep this within 32 bits.
        v = v << 4 | uint32_t(d);
    }
    *value = v;
    return true;
}

// hex(N): with N of one to eight hex digits.
bool ReadTypedHexPrefix(std::string_view* s, DWORD* type) {
    size_t close = s->find(')');
    // For "7):61" `close` is 1, the type is 7 and "61" is left for ReadHexBytes.
    if (close == std::string_view::npos || close == 0 || close > 8) return false;
    DWORD t = 0;
    for (char c : s->substr(0, close)) {
        int d = HexDigit(c);
        if (d < 0) return false;
        t = t << 4 | DWORD(d);
    }
    if (close + 1 >= s->size() || (*s)[close + 1] != ':') return false;
    s->remove_prefix(close + 2);
    *type = t;
    return true;
}

// The closing bracket must end the line, so a "]" inside a key name needs no escape.
bool ReadKeyLine(std::string_view line, Hive* hive, Key** current) {
    if (line.size() < 2 || line.back() != ']') return false;
    std::string_view path = line.substr(1, line.size() - 2);
    if (!StartsNoCase(path, kRoot)) return false;
    path.remove_prefix(kRoot.size());
    if (!path.empty()) {
        // Refuses a longer root name that merely starts the same way.
        if (path.front() != '\\') return false;
        path.remove_prefix(1);
        // IsValidKeyPath takes the empty path as the root, so a lone backslash after the root name
        // has to be refused here.
        if (!IsValidKeyPath(path) || path.empty()) return false;
    }
    // Parents that the file does not list are added but not marked as written, so FormatHive does
    // not add lines for them. A key listed twice goes on with the same Key.
    bool created = false;
    *current = &hive->Ensure(path, false, &created);
    return true;
}

// `line` comes trimmed and not empty from ParseHive. A name that occurs twice in a key keeps its
// first spelling and takes the later data.
bool ReadValueLine(std::string_view line, Lines& lines, Key* key) {
    std::string name;
    if (line.front() == '@') {
        line.remove_prefix(1);
    } else if (!ReadQuoted(&line, &name) || !IsValidValueName(name)) {
        return false;
    }
    line = TrimLeft(line);
    if (line.empty() || line.front() != '=') return false;
    line = TrimLeft(line.substr(1));

    if (!line.empty() && line.front() == '"') {
        std::string text;
        if (!ReadQuoted(&line, &text) || !line.empty()) return false;
        // The size includes the NUL of c_str(), which the quoted form leaves out.
        key->Set(name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()), text.size() + 1);
        return true;
    }
    if (StartsNoCase(line, "dword:")) {
        uint32_t v = 0;
        if (!ReadDword(line.substr(6), &v)) return false;
        // Least significant byte first on any machine: dword:0000003c is stored as 3c 00 00 00.
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        key->Set(name, REG_DWORD, bytes, 4);
        return true;
    }
    DWORD type = REG_BINARY;
    if (StartsNoCase(line, "hex:")) {
        line.remove_prefix(4);
    } else if (StartsNoCase(line, "hex(")) {
        line.remove_prefix(4);
        if (!ReadTypedHexPrefix(&line, &type)) return false;
    } else {
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!ReadHexBytes(line, lines, &bytes)) return false;
    key->Set(name, type, bytes.data(), bytes.size());
    return true;
}

void AppendQuoted(std::string* out, std::string_view text) {
    out->push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

// A REG_SZ that the quoted form carries exactly: characters the reader takes, one final NUL.
bool IsQuotableString(const Value& v) {
    // Without its final NUL a string cannot be quoted, since the reader would add one. It goes out
    // as hex(1): instead, as does one with a NUL or line feed inside.
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
    return std::none_of(v.data.begin(), v.data.end() - 1,
                        [](uint8_t b) { return b == 0 || IsControl(char(b)); });
}

void AppendHex(std::string* out, const std::vector<uint8_t>& data) {
    static const char digits[] = "0123456789abcdef";
    // The column is counted from the last LF, so the name and "hex:" already on the line count
    // too.
    size_t lineStart = out->rfind('\n') + 1;
    for (size_t i = 0; i < data.size(); ++i) {
        out->push_back(digits[data[i] >> 4]);
        out->push_back(digits[data[i] & 15]);
        // Leaving before the comma means a break is made only when another byte follows.
        if (i + 1 == data.size()) break;
        out->push_back(',');
        if (out->size() - lineStart >= kHexLineBreak) {
            out->append("\\\n  ");
            // The two spaces of indent count as well: a continued line breaks after 25 bytes, at 2
            // + 25 * 3 = 77 columns, the first count to reach 76.
            lineStart = out->size() - 2;
        }
    }
}

void AppendValue(std::string* out, const Value& v) {
    static const char digits[] = "0123456789abcdef";
    if (v.name.empty()) {
        out->push_back('@');
    } else {
        AppendQuoted(out, v.name);
    }
    out->push_back('=');
    if (IsQuotableString(v)) {
        AppendQuoted(
            out, std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size() - 1));
    } else if (v.type == REG_DWORD && v.data.size() == 4) {
        // Puts the bytes together in the order ReadValueLine splits them. A REG_DWORD of another
        // length takes the hex(4): form below, so its bytes are kept.
        uint32_t d = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                     uint32_t(v.data[3]) << 24;
        out->append("dword:");
        for (int shift = 28; shift >= 0; shift -= 4) out->push_back(digits[(d >> shift) & 15]);
    } else {
        if (v.type == REG_BINARY) {
            out->append("hex:");
        } else {
            out->append("hex(");
            char type[16];
            size_t n = 0;
            DWORD t = v.type;
            // The digits come out lowest first and are then appended in reverse: type 0x1b gives
            // "b", "1" and is written as "1b". Testing at the end lets type 0 still give one
            // digit.
            do {
                type[n++] = digits[t & 15];
                t >>= 4;
            } while (t != 0);
            while (n > 0) out->push_back(type[--n]);
            out->append("):");
        }
        AppendHex(out, v.data);
    }
    out->push_back('\n');
}

} // namespace

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerChar(c);
    return out;
}

// The empty path is the root and valid. An empty part is not, which rules out a leading, trailing
// or doubled backslash.
bool IsValidKeyPath(std::string_view path) {
    if (path.empty()) return true;
    size_t depth = 0;
    for (;;) {
        size_t end = path.find('\\');
        std::string_view part = path.substr(0, end);
        if (part.empty() || part.size() > kMaxKeyNameChars || ++depth > kMaxKeyDepth) return false;
        // Tab is refused here as well, unlike in value names. A line feed in a name would split
        // its line in the file.
        if (std::any_of(part.begin(), part.end(), [](char c) { return uint8_t(c) < 0x20; }))
            return false;
        if (end == std::string_view::npos) return true;
        path.remove_prefix(end + 1);
    }
}

bool IsValidValueName(std::string_view name) {
    return name.size() <= kMaxValueNameChars && std::none_of(name.begin(), name.end(), IsControl);
}

const Value* Key::Find(std::string_view name) const {
    auto it = index.find(Lower(name));
    return it == index.end() ? nullptr : &values[it->second];
}

void Key::Set(std::string_view name, DWORD type, const uint8_t* data, size_t size) {
    // The index maps the lowered name to a position in `values`. If the name is there already,
    // emplace changes nothing and `it` leads to the old entry, which keeps its spelling and place.
    auto [it, added] = index.emplace(Lower(name), values.size());
    if (added) values.push_back(Value{std::string(name), type, {}});
    Value& v = values[it->second];
    v.type = type;
    v.data.assign(data, data + size);
}

bool Key::Remove(std::string_view name) {
    auto it = index.find(Lower(name));
    if (it == index.end()) return false;
    values.erase(values.begin() + std::ptrdiff_t(it->second));
    // Erasing moves the later values down by one, so the stored positions are all made anew.
    index.clear();
    for (size_t i = 0; i < values.size(); ++i) index.emplace(Lower(values[i].name), i);
    return true;
}

Key* Hive::Find(std::string_view path) {
    auto it = index.find(Lower(path));
    return it == index.end() ? nullptr : &keys[it->second];
}

// Finds the key or creates it with its missing parents. `writeParents` tells whether parents
// created on the way get their own line in the file; the key itself does in either case.
Key& Hive::Ensure(std::string_view path, bool writeParents, bool* created) {
    *created = false;
    if (Key* key = Find(path)) {
        // A key that was only implied by a deeper one is asked for by name now, so it is written
        // from here on.
        key->written = true;
        return *key;
    }
    // Walk down from the root, taking the spelling of the keys that already exist.
    size_t at = 0;
    size_t found = 0;
    std::string candidate;
    for (;;) {
        size_t end = path.find('\\', at);
        std::string_view part = path.substr(at, end == std::string_view::npos ? end : end - at);
        // Each step builds on the stored path of the key above: for "SOFTWARE\New" with "Software"
        // present, the candidates are "SOFTWARE", then "Software\New".
        candidate = at == 0 ? std::string(part) : keys[found].path + '\\' + std::string(part);
        auto [it, added] = index.emplace(Lower(candidate), keys.size());
        if (added) {
            keys.emplace_back(candidate);
            keys.back().written = writeParents;
        }
        found = it->second;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    *created = true;
    keys[found].written = true;
    return keys[found];
}

// On false the hive may hold what was read before the bad line, so the caller must discard it.
bool ParseHive(std::string_view text, Hive* hive) {
    if (text.size() > kMaxFileBytes) return false;
    // A file of zero bytes is a valid empty hive; any other text needs the header.
    if (text.empty()) return true;
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    Lines lines(text);
    std::string_view line;
    if (!lines.Next(&line) || Trim(line) != kHeader) return false;
    Key* current = nullptr;
    while (lines.Next(&line)) {
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        bool ok = false;
        if (line.front() == '[') {
            ok = ReadKeyLine(line, hive, &current);
        } else if ((line.front() == '"' || line.front() == '@') && current) {
            ok = ReadValueLine(line, lines, current);
        }
        if (!ok) return false;
    }
    return !lines.bad;
}

// Backslashes in key paths are written as they are, while those in value names and strings are
// doubled by AppendQuoted, matching how the reader takes each.
std::string FormatHive(const Hive& hive) {
    std::string out(kHeader);
    out.push_back('\n');
    for (const Key& key : hive.Keys()) {
        // Skips parents that are merely implied; reading the deeper key's line brings them back.
        if (!key.written) continue;
        out.append("\n[");
        out.append(kRoot);
        if (!key.path.empty()) {
            out.push_back('\\');
            out.append(key.path);
        }
        out.append("]\n");
        for (const Value& v : key.Values()) AppendValue(&out, v);
    }
    out.push_back('\n');
    return out;
}

} // namespace pyxle::platform::regfile
