// Test hooks of the kernel: its reset and the clock's, the manual clock, global memory's
// bookkeeping and planned failures, and resources added for one test.
#include "platform/kernel/kernel_private.h"
#include "platform/testing.h"
#include "platform/testing/reset.h"

#include <cstdlib>
#include <cstring>

namespace pyxle::platform {

// Gives tests control over the kernel's clock, global memory and added resources. The hooks work
// directly on the state behind Clock(), Memory() and Resources(), so what they set outlives the
// call and reaches later tests unless a reset runs. ResetKernel leaves the clock alone; ResetClock
// restores that separately.
void ResetClock() {
    Clock() = ClockState{};
}

void ResetKernel() {
    MemoryState& m = Memory();
    // The map holds raw pointers, so the bytes must be freed before the entries go. nextMoveable
    // is not rewound.
    for (auto& [handle, block] : m.blocks) std::free(block.data);
    m.blocks.clear();
    m.failCountdown = 0;
    m.allocations = 0;
    ResourceState& r = Resources();
    for (Resource* res : r.added) delete res;
    r.added.clear();
    SetLastError(0);
}

} // namespace pyxle::platform

using namespace pyxle::platform;

// ---- Clock

void TestUseManualClock(uint32_t start) {
    Clock().manual = true;
    Clock().now = start;
}

void TestUseRealClock() {
    Clock() = ClockState{};
}
void TestSetClockPassesIdleWaits(bool passes) {
    Clock().passesWaits = passes;
}
void TestSetClock(uint32_t now) {
    Clock().now = now;
}
void TestAdvanceClock(uint32_t ms) {
    // Unsigned, so it wraps as a 32-bit tick count does: 0xFFFFFFF0 plus 0x20 gives 0x10.
    Clock().now += ms;
}
void TestSetClockStepPerPeek(uint32_t ms) {
    Clock().stepPerPeek = ms;
}

// ---- Global memory

size_t TestLiveGlobalBlocks() {
    return Memory().blocks.size();
}
void TestFailAllocation(int n) {
    Memory().failCountdown = n > 0 ? n : 0;
}
size_t TestGlobalAllocations() {
    return Memory().allocations;
}
bool TestAllocationFailurePending() {
    return Memory().failCountdown > 0;
}

// ---- Resources

void TestAddResource(HINSTANCE module, const char* type, const char* name, const void* data,
                     uint32_t size) {
    auto* r = new Resource(
        MakeResource(module ? module : GetModuleHandleA(nullptr), type, name, nullptr, size));
    r->owned.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    // Set only after the copy, since assign allocates the bytes that data points to.
    r->data = r->owned.data();
    // Goes in front, so the newest addition comes first in the list.
    Resources().added.insert(Resources().added.begin(), r);
}

void TestAddString(HINSTANCE module, uint32_t id, const char* text) {
    TestAddResource(module, RT_STRING, MAKEINTRESOURCEA(id), text, uint32_t(std::strlen(text)));
}
