// Fixtures for script tests: scripts compiled from text through a file stream, their
// instructions written out as "OPCODE target value", and the reports they gave.
#pragma once

#include "base/mFile.h"
#include "engine/mScript.h"
#include "engine/mSprite.h"
#include "tests/engine/SpriteFixtures.h"

#include <string>
#include <vector>

class ScriptTest : public SpriteTest {
protected:
    // Compiles `text` into `sprite` through a file stream; LoadScript's result.
    int32_t Load(mSprite* sprite, const std::string& text) {
        mFile stream;
        if (stream.OpenFile(dir.Write("script" + std::to_string(files++) + ".txt", text).c_str(),
                            0) != 1)
            return -1;
        int32_t result = sprite->LoadScript(&stream);
        stream.Close();
        return result;
    }

    // The sprite's instructions, each as "KEYWORD target value".
    static std::vector<std::string> Listing(const mSprite& sprite) {
        std::vector<std::string> out;
        if (!sprite.script) return out;
        for (int32_t i = 0; i < sprite.script->count; i++) {
            const ScriptInstruction& op = sprite.script->instructions[i];
            const char* name = op.opcode <= kOpEnd ? kScriptKeywords[op.opcode] : "?";
            out.push_back(std::string(name) + " " + std::to_string(op.target) + " " +
                          std::to_string(op.value));
        }
        return out;
    }

    TempDir dir;
    int files = 0;
};
