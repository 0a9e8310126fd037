/*
 * Holds the keyword table and the fixed block that a script's instructions are stored in. The
 * constructor locks the block once and the destructor unlocks it, so the instruction pointer stays
 * good in between, while Append fills the block from the front.
 */
#include "engine/mScript.h"

#include "platform/kernel.h"

const char* const kScriptKeywords[] = {
    "NOP",      "LABEL",   ":",        "FRAME",    "ADVANCEFRAME", "DELAY", "SPEED",
    "PAUSE",    "POSX",    "POSY",     "POSZ",     "MOVEX",        "MOVEY", "MOVEZ",
    "HIDE",     "SHOW",    "WAVEFILE", "SOUND",    "SET",          "CLEAR", "IF",
    "IFNOT",    "IFFRAME", "IFHIT",    "IFHITID",  "IFHITMASK",    "HITID", "HITMASK",
    "HITDEPTH", "GOTO",    "LOOP",     "ENDCYCLE", "END",          "",
};
// Opcodes 0 to 32 and the closing empty string make 34 entries; a keyword added without moving
// kOpEnd stops the build.
static_assert(sizeof(kScriptKeywords) / sizeof(kScriptKeywords[0]) == kOpEnd + 2);

mScript::mScript() : instructions(nullptr), count(0), block(nullptr) {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kBlockBytes);
    if (!block) return;
    instructions = static_cast<ScriptInstruction*>(GlobalLock(block));
    if (!instructions) {
        GlobalFree(block);
        block = nullptr;
    }
}

mScript::~mScript() {
    if (useCount != 0) {
        ReportWarning(kClassScript, kErrStillInUse, nullptr);
        useCount = 0; // the base does not warn again
    }
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
    block = nullptr;
    instructions = nullptr;
}

int32_t mScript::Append(const ScriptInstruction* instruction) {
    // Room for 2040 / 8 = 255 instructions: the last one stored returns 255, the next call 0.
    if (!instructions || !instruction || count >= kCapacity) return 0;
    instructions[count] = *instruction;
    return ++count;
}
