// One cycle of the sprite's script: instructions from pc until one ends the cycle.
#include "engine/mScript.h"
#include "engine/mSprite.h"

namespace {

// A cycle that meets no cycle-ending instruction is cut after this many instructions per
// instruction of the script, so that no script can hang the frame loop.
constexpr int32_t kCycleBoundFactor = 4;

} // namespace

bool mSprite::TakeHit(bool matches) {
    if (!(flags & kHitPending) || !matches) return false;
    flags &= ~kHitPending;
    return true;
}

int32_t mSprite::RunScript() {
    if (!script || !script->instructions) return 0;
    const int32_t count = script->count;
    const int32_t bound = kCycleBoundFactor * count;
    for (int32_t executed = 0;; executed++) {
        // A pc set from outside may lie anywhere: outside the script there is nothing to run.
        if (uint32_t(pc) >= uint32_t(count)) return 0;
        if (executed == bound) return 1;
        const ScriptInstruction op = script->instructions[pc++];
        bool jump = false;
        switch (op.opcode) {
        case kOpFrame:
            frame = op.value;
            break;
        case kOpAdvanceFrame:
            frame = WrappedAdd(frame, op.value);
            break;
        case kOpDelay:
            interval = uint32_t(op.value);
            break;
        case kOpSpeed:
            speed = uint32_t(op.value);
            break;
        case kOpPause:
            Pause();
            return 1;
        case kOpPosX:
            x = op.value;
            break;
        case kOpPosY:
            y = op.value;
            break;
        case kOpPosZ:
            SetDepth(op.value);
            break;
        case kOpMoveX:
            x = WrappedAdd(x, op.value);
            break;
        case kOpMoveY:
            y = WrappedAdd(y, op.value);
            break;
        case kOpMoveZ:
            depth = WrappedAdd(depth, op.value);
            SetDepth(depth);
            break;
        case kOpHide:
            Hide();
            break;
        case kOpShow:
            Show();
            break;
        case kOpSound:
            PlayChild(op.value, 0, 1);
            break;
        case kOpSet:
            scriptFlags |= uint32_t(op.value);
            break;
        case kOpClear:
            scriptFlags &= ~uint32_t(op.value);
            break;
        case kOpIf:
            jump = (scriptFlags & uint32_t(op.value)) != 0;
            break;
        case kOpIfNot:
            jump = (scriptFlags & uint32_t(op.value)) == 0;
            break;
        case kOpIfFrame:
            jump = frame == op.value;
            break;
        case kOpIfHit:
            jump = TakeHit(true);
            break;
        case kOpIfHitId:
            jump = TakeHit(lastHitId == uint32_t(op.value));
            break;
        case kOpIfHitMask:
            jump = TakeHit((lastHitId & uint32_t(op.value)) != 0);
            break;
        case kOpHitId:
            hitId = uint32_t(op.value);
            break;
        case kOpHitMask:
            hitMask = uint32_t(op.value);
            break;
        case kOpHitDepth:
            SetHitDepth(op.value);
            break;
        case kOpGoto:
            jump = true;
            break;
        case kOpLoop:
            pc = op.target;
            return 1;
        case kOpEndCycle:
        case kOpEnd:
            return 1;
        default: // NOP, labels, WAVEFILE
            break;
        }
        if (jump) pc = op.target;
    }
}
