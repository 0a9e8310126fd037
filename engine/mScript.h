// A compiled sprite script: up to 255 fixed 8-byte instructions in one locked global block,
// shared (counted) by the sprites that run it. The sprite's LoadScript compiles into it and
// its RunScript executes it one cycle per timer step.
#pragma once

#include "base/mObject.h"
#include "platform/windef.h"

#include <cstdint>

struct ScriptInstruction {
    uint16_t opcode; // index of the keyword in kScriptKeywords
    uint16_t target; // jumps: the label number while compiling, then the label's index
    int32_t value;
};
static_assert(sizeof(ScriptInstruction) == 8);

// Opcodes: the keyword's index in kScriptKeywords.
enum : uint16_t {
    kOpNop = 0,
    kOpLabel = 1,
    kOpColon = 2,
    kOpFrame = 3,
    kOpAdvanceFrame = 4,
    kOpDelay = 5,
    kOpSpeed = 6,
    kOpPause = 7,
    kOpPosX = 8,
    kOpPosY = 9,
    kOpPosZ = 10,
    kOpMoveX = 11,
    kOpMoveY = 12,
    kOpMoveZ = 13,
    kOpHide = 14,
    kOpShow = 15,
    kOpWaveFile = 16,
    kOpSound = 17,
    kOpSet = 18,
    kOpClear = 19,
    kOpIf = 20,
    kOpIfNot = 21,
    kOpIfFrame = 22,
    kOpIfHit = 23,
    kOpIfHitId = 24,
    kOpIfHitMask = 25,
    kOpHitId = 26,
    kOpHitMask = 27,
    kOpHitDepth = 28,
    kOpGoto = 29,
    kOpLoop = 30,
    kOpEndCycle = 31,
    kOpEnd = 32,
};

// The keywords in opcode order, ended by "".
extern const char* const kScriptKeywords[];

class mScript : public mObject {
public:
    static constexpr int32_t kBlockBytes = 2040;
    static constexpr int32_t kCapacity = kBlockBytes / int32_t(sizeof(ScriptInstruction));

    // Allocates and locks the block; without it the script refuses every instruction.
    mScript();
    // Warns "Still in use" when holders remain; frees the block regardless.
    ~mScript() override;

    // Stores a copy at position `count`; the new count, or 0 when the script is full.
    int32_t Append(const ScriptInstruction* instruction);

    ScriptInstruction* instructions; // null when the block could not be had
    int32_t count;
    HGLOBAL block;
};
