// The kernel's own state, shared by its source files and its test hooks: the clock's mode,
// the global memory blocks and the resources of the modules.
#pragma once

#include "platform/kernel.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pyxle::platform {

struct ClockState {
    bool manual = false;
    uint32_t now = 0;
    uint32_t stepPerPeek = 0;
    bool passesWaits = false;
};

ClockState& Clock();

struct Block {
    void* data = nullptr;
    SIZE_T size = 0;
    UINT flags = 0;
    int locks = 0;
};

struct MemoryState {
    std::unordered_map<HGLOBAL, Block> blocks;
    uintptr_t nextMoveable = 0;
    int failCountdown = 0;  // 0: no failure planned
    size_t allocations = 0; // GlobalAlloc and GlobalReAlloc calls since the reset
};

MemoryState& Memory();

struct Resource {
    HMODULE module;
    std::string type; // "#6" for ids, upper case for names
    std::string name;
    const void* data;
    DWORD size;
    std::vector<char> owned; // bytes of resources that tests add
};

struct ResourceState {
    std::vector<Resource> program; // registered tables, kept across resets
    std::vector<Resource*> added;  // added by tests, dropped at reset
};

ResourceState& Resources();

// A resource of that type and name, each an id or a name, in its canonical spelling.
Resource MakeResource(HMODULE module, const char* type, const char* name, const void* data,
                      DWORD size);

} // namespace pyxle::platform
