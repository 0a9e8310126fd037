// The script compiler behind LoadScript: keyword lines read from a text stream become
// instructions of the sprite's mScript, and jumps are resolved to the index of their label.
#include "engine/mScript.h"
#include "engine/mSprite.h"

#include "base/mFile.h"
#include "media/mAudioWAV.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr size_t kMaxParameter = 80; // ReadKeyword cuts a value after this many characters

// A signed decimal number at the start of `text` (after blanks), held within 32 bits;
// 0 when the text does not start with one. Text after the number is ignored.
int32_t ReadNumber(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    int64_t n = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        n = n * 10 + (*text - '0');
        if (n > int64_t(INT32_MAX) + 1) n = int64_t(INT32_MAX) + 1;
    }
    if (negative) n = -n;
    return n > INT32_MAX ? INT32_MAX : int32_t(n);
}

bool IsTwoPart(int32_t op) {
    return op == kOpIf || op == kOpIfNot || op == kOpIfFrame || op == kOpIfHitId ||
           op == kOpIfHitMask;
}

bool IsLabelOnly(int32_t op) {
    return op == kOpIfHit || op == kOpGoto || op == kOpLoop;
}

bool IsLabel(const ScriptInstruction& instruction) {
    return instruction.opcode == kOpLabel || instruction.opcode == kOpColon;
}

} // namespace

int32_t mSprite::CompileInstruction(int32_t op, const char* parameter,
                                    ScriptInstruction* instruction) {
    *instruction = ScriptInstruction{uint16_t(op), 0, 0};
    size_t length = strnlen(parameter, kMaxParameter);
    if (IsTwoPart(op)) {
        const char* comma = static_cast<const char*>(std::memchr(parameter, ',', length));
        if (!comma) {
            ReportError(kClassSprite, kErrMissingParameter, kScriptKeywords[op]);
            instruction->opcode = kOpNop;
            return int32_t(length);
        }
        instruction->value = ReadNumber(parameter);
        instruction->target = uint16_t(ReadNumber(comma + 1));
        // The label part is passed over by the next keyword search as ordinary text.
        return int32_t(comma - parameter);
    }
    if (IsLabelOnly(op)) {
        instruction->target = uint16_t(ReadNumber(parameter));
        if (instruction->target == 0) {
            ReportError(kClassSprite, kErrMissingParameter, kScriptKeywords[op]);
            instruction->opcode = kOpNop;
        }
        return int32_t(length);
    }
    switch (op) {
    case kOpNop:
    case kOpPause:
    case kOpHide:
    case kOpShow:
    case kOpEndCycle:
        break;
    case kOpAdvanceFrame:
        instruction->value = ReadNumber(parameter);
        if (instruction->value == 0) instruction->value = 1;
        break;
    case kOpWaveFile:
        AttachWaveFile(parameter);
        break;
    default:
        instruction->value = ReadNumber(parameter);
        break;
    }
    return int32_t(length);
}

void mSprite::AttachWaveFile(const char* name) {
    auto* sound = new (std::nothrow) mAudioWAV;
    if (!sound) {
        ReportError(kClassSprite, kErrOutOfMemory, name);
        return;
    }
    // The stream has told why it could not open the file.
    if (sound->OpenFile(name, 0) != 1) {
        delete sound;
        ReportError(kClassSprite, kErrFileOpen, name);
        return;
    }
    // Only a RIFF "WAVE" form with its format and data is a sound: any other file would
    // read as a headerless stream and play as noise.
    if (sound->OpenSound(0) != 1 || sound->format->lengthBytes < 0) {
        // A sound that found no memory for its format has said so: it is no wrong file.
        const bool outOfMemory = sound->formatOutOfMemory != 0;
        delete sound;
        if (!outOfMemory) ReportError(kClassSprite, kErrFileType, name);
        return;
    }
    AddChild(sound);
}

void mSprite::ResolveJumps(int32_t first) {
    for (int32_t i = first; i < script->count; i++) {
        ScriptInstruction& jump = script->instructions[i];
        if (jump.target == 0) continue;
        int32_t found = -1;
        for (int32_t j = 0; j < script->count && found < 0; j++) {
            const ScriptInstruction& label = script->instructions[j];
            if (IsLabel(label) && label.value == int32_t(jump.target)) found = j;
        }
        if (found >= 0) {
            jump.target = uint16_t(found);
        } else {
            char number[16];
            std::snprintf(number, sizeof number, "%d", int(jump.target));
            ReportError(kClassSprite, kErrNoLabel, number);
            jump.opcode = kOpNop;
            jump.target = 0;
        }
    }
}

void mSprite::ReleaseScript() {
    mScript* held = script;
    script = nullptr;
    if (held && --held->useCount == 0) delete held;
}

int32_t mSprite::LoadScript(mFile* stream) {
    if (!stream || !stream->info->isOpen) return 0;
    if (!script) {
        script = new (std::nothrow) mScript;
        if (!script) return 0;
        script->useCount++;
    }
    // A second script is appended: only its own jumps are resolved, so targets resolved
    // before (label indexes now) are not read again as label numbers.
    const int32_t first = script->count;
    for (;;) {
        int32_t op = stream->ReadKeyword(kScriptKeywords);
        if (op < 0 || op == kOpEnd) break;
        const char* parameter = reinterpret_cast<const char*>(stream->info->cur);
        ScriptInstruction instruction;
        int32_t passed = CompileInstruction(op, parameter, &instruction);
        script->Append(&instruction); // a full script drops it
        if (passed > 0) stream->Seek(passed, 1);
    }
    if (script->count == 0) {
        ReleaseScript();
        return 0;
    }
    ResolveJumps(first);
    return 1;
}
