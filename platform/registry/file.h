// The registry hive in memory and its REGEDIT4 text form.
#pragma once

#include "platform/registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pyxle::platform::regfile {

constexpr size_t kMaxFileBytes = size_t(1) << 20; // a larger file counts as damaged
constexpr size_t kMaxKeyNameChars = 255;          // one component of a key path
constexpr size_t kMaxKeyDepth = 32;
constexpr size_t kMaxValueNameChars = 16383;

// ASCII lower case; other bytes unchanged.
std::string Lower(std::string_view text);

// A key path below the root: components of 1..kMaxKeyNameChars characters (no control
// characters, no backslash) joined by backslashes, at most kMaxKeyDepth of them; "" is the root.
bool IsValidKeyPath(std::string_view path);
// At most kMaxValueNameChars characters, no control characters but tab.
bool IsValidValueName(std::string_view name);

struct Value {
    std::string name; // "" is the default value
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

class Key {
public:
    explicit Key(std::string keyPath) : path(std::move(keyPath)) {}

    std::string path;     // below the root, as first written; "" for the root itself
    bool written = false; // has a section of its own in the file (else implied by a subkey)

    const std::vector<Value>& Values() const { return values; }
    const Value* Find(std::string_view name) const;
    // A new value keeps the name as given; an existing one keeps its first spelling.
    void Set(std::string_view name, DWORD type, const uint8_t* data, size_t size);
    bool Remove(std::string_view name);

private:
    std::vector<Value> values;
    std::unordered_map<std::string, size_t> index; // lower-case name to position
};

class Hive {
public:
    const std::vector<Key>& Keys() const { return keys; }
    Key* Find(std::string_view path);
    // The key at a valid path, added with any missing key above it (those above count as
    // written only when `writeParents`). The key itself is marked written.
    Key& Ensure(std::string_view path, bool writeParents, bool* created);

private:
    std::vector<Key> keys; // every key after the keys above it
    std::unordered_map<std::string, size_t> index;
};

// Reads a whole file's text. False when any of it is not understood (the hive is then partly
// filled and should be dropped). An empty text is an empty hive.
bool ParseHive(std::string_view text, Hive* hive);
// The file's text: the header, then each written key with its values, LF line ends.
std::string FormatHive(const Hive& hive);

} // namespace pyxle::platform::regfile
