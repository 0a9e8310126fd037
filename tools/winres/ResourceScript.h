// The program's resource table as a Windows resource script: dialog templates, menus and the
// string table in the script's own statements, icons as .ico files and other resources as
// files of their bytes, which the script names. Window styles are written by name, and the
// script checks that each name means on Windows the value the table gave it.
#pragma once

#include "platform/kernel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pyxle::winres {

struct ScriptFile {
    std::string name; // beside the script
    std::vector<uint8_t> bytes;
};

struct ResourceScript {
    std::string text;
    std::vector<ScriptFile> files;
};

// False, with `problem` saying which entry and why, when an entry has a type the script cannot
// express or bytes that are not what its type needs.
bool MakeResourceScript(const ResourceEntry* table, size_t count, ResourceScript* script,
                        std::string* problem);

// An icon of the platform's text pictures as an .ico file of one 4- or 8-bit image with its
// mask, coloured with the system palette's static colours; false when the bytes are no icon.
bool MakeIconFile(const void* bytes, size_t size, std::vector<uint8_t>* file);

} // namespace pyxle::winres
