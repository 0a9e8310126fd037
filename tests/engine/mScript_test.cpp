// The compiled script and its compiler: the instruction block with its capacity and warning,
// keyword lines and their parameters, labels and their reports, empty scripts, appending a
// second script, and scripts shared by copies.
#include "engine/mScript.h"
#include "engine/mSpriteImage.h"
#include "tests/engine/ScriptTest.h"

#include <memory>

namespace {

using Lines = std::vector<std::string>;

// The block is obtained in the constructor and given back in the destructor, which the count of
// live global blocks shows from outside. Append gives the new number of instructions, so the first
// call gives 1 and the last one that fits gives 255. A result of 0 can therefore only mean that
// nothing was stored.
TEST_F(ScriptTest, ScriptHoldsAtMost255InstructionsInOneBlock) {
    size_t before = TestLiveGlobalBlocks();
    auto script = std::make_unique<mScript>();
    EXPECT_EQ(TestLiveGlobalBlocks(), before + 1);
    ASSERT_NE(script->instructions, nullptr);
    ScriptInstruction op{kOpFrame, 0, 0};
    for (int32_t i = 1; i <= 255; i++) {
        op.value = i;
        ASSERT_EQ(script->Append(&op), i);
    }
    // A refused instruction must leave the count and the last entry as they were; a write to index
    // 255 would lie past the capacity.
    EXPECT_EQ(script->Append(&op), 0);
    EXPECT_EQ(script->count, 255);
    EXPECT_EQ(script->instructions[254].value, 255);
    script.reset();
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptTest, ScriptWithoutItsBlockRefusesEveryInstruction) {
    // The failure is armed before the script is constructed, because the constructor is what asks
    // for the block.
    TestFailAllocation(1);
    mScript script;
    EXPECT_EQ(script.instructions, nullptr);
    ScriptInstruction op{kOpNop, 0, 0};
    // Append has to look at the missing block before it writes, and it answers with the same 0 as
    // a full script does.
    EXPECT_EQ(script.Append(&op), 0);
    EXPECT_EQ(script.count, 0);
}

TEST_F(ScriptTest, DestroyingAHeldScriptWarnsOnce) {
    auto* script = new mScript;
    // The count is set by hand to stand for a sprite that still holds the script. The destructor
    // only reports this.
    script->useCount = 1;
    delete script;
    EXPECT_EQ(TakeReports(), Lines{"mScript|Still in use"});
}

// A listing line is the keyword followed by two numbers. For jumps the first is the index of the
// label's instruction; the second is the parameter or, for conditions, the value compared. In "IF
// 1, 1 FRAME 3" followed by ":1", IF is instruction 0, FRAME is 1 and the label is 2, so the
// condition lists as "IF 2 1".
TEST_F(ScriptTest, KeywordLinesCompileToInstructions) {
    struct Case {
        const char* name;
        const char* text;
        Lines listing;
    };
    const Case cases[] = {
        {"the endless loop",
         "LABEL 7\nADVANCEFRAME\nLOOP 7\n",
         {"LABEL 0 7", "ADVANCEFRAME 0 1", "LOOP 0 0"}},
        {"any letter case; FRAMES is no keyword",
         "frame 5\nFRAMES 5\nFrAmE=6\n",
         {"FRAME 0 5", "FRAME 0 6"}},
        {"numbers: sign, text after them, none",
         "POSX -12 px\nDELAY = 30 ms\nSPEED fast\n",
         {"POSX 0 -12", "DELAY 0 30", "SPEED 0 0"}},
        {"numbers held within 32 bits",
         "MOVEX 99999999999\nMOVEY -99999999999\n",
         {"MOVEX 0 2147483647", "MOVEY 0 -2147483648"}},
        {"ADVANCEFRAME 0 steps by one",
         "ADVANCEFRAME 0\nADVANCEFRAME -2\n",
         {"ADVANCEFRAME 0 1", "ADVANCEFRAME 0 -2"}},
        {"comments and free text",
         "// a comment FRAME 9\nthen move MOVEX 3 // right\n",
         {"MOVEX 0 3"}},
        {"a colon label needs no blank",
         ":3\nIF 4 , 3\n: 4\nIFNOT 1,4\n",
         {": 0 3", "IF 0 4", ": 0 4", "IFNOT 2 1"}},
        {"two-part parameters",
         "LABEL 2\nIFFRAME 5,2\nIFHITID 9,2\nIFHITMASK 6,2\n",
         {"LABEL 0 2", "IFFRAME 0 5", "IFHITID 0 9", "IFHITMASK 0 6"}},
        {"a keyword in the label part starts a line of its own",
         "IF 1, 1 FRAME 3\n:1\n",
         {"IF 2 1", "FRAME 0 3", ": 0 1"}},
        {"labels are found by the label cut to 16 bits",
         "LABEL 1\nGOTO 65537\n",
         {"LABEL 0 1", "GOTO 0 0"}},
        {"the first of two equal labels",
         "NOP\n:6\nLABEL 6\nIFHIT 6\n",
         {"NOP 0 0", ": 0 6", "LABEL 0 6", "IFHIT 1 0"}},
        {"END stops compiling", "FRAME 1\nEND\nFRAME 2\n", {"FRAME 0 1"}},
        {"ENDCYCLE is not END", "ENDCYCLE\nEND\n", {"ENDCYCLE 0 0"}},
        {"parameterless keywords",
         "PAUSE 4\nHIDE\nSHOW\nNOP 3\n",
         {"PAUSE 0 0", "HIDE 0 0", "SHOW 0 0", "NOP 0 0"}},
        {"a label 0 of a condition is the first instruction",
         "FRAME 2\nIF 1,0\n",
         {"FRAME 0 2", "IF 0 1"}},
        {"CR LF line ends",
         "SET 5\r\nCLEAR 4\r\nHITID 2\r\nHITMASK 3\r\nHITDEPTH 10\r\n",
         {"SET 0 5", "CLEAR 0 4", "HITID 0 2", "HITMASK 0 3", "HITDEPTH 0 10"}},
        {"every field setter",
         "POSY 7\nPOSZ 3\nMOVEZ -1\nSOUND 2\n",
         {"POSY 0 7", "POSZ 0 3", "MOVEZ 0 -1", "SOUND 0 2"}},
    };
    for (const Case& c : cases) {
        // A new sprite for each case is needed because loading into one that holds a script
        // appends to it, which would shift the indices and the listing.
        mSprite s;
        EXPECT_EQ(Load(&s, c.text), 1) << c.name;
        EXPECT_EQ(Listing(s), c.listing) << c.name;
        EXPECT_EQ(TakeReports(), Lines{}) << c.name;
    }
}

// A line with a known keyword but a bad parameter keeps its place as a NOP, so the instructions
// after it keep their indices. In the last case LOOP 300 becomes instruction 1, the label stays
// instruction 2, and IF still resolves to 2. A jump label of 0 counts as missing, as does text
// that reads as 0, unlike the label part of a condition, where 0 is accepted.
TEST_F(ScriptTest, FaultyLinesAreReportedAndCompileToNothing) {
    struct Case {
        const char* text;
        Lines listing;
        Lines reports;
    };
    const Case cases[] = {
        {"GOTO 9\nFRAME 1\n", {"NOP 0 0", "FRAME 0 1"}, {"mSprite|Label doesn't exist:9"}},
        {"IF 3\nFRAME 1\n", {"NOP 0 0", "FRAME 0 1"}, {"mSprite|Missing parameter:IF"}},
        {"IFNOT\nIFFRAME 2\nIFHITID\nIFHITMASK 1\n",
         {"NOP 0 0", "NOP 0 0", "NOP 0 0", "NOP 0 0"},
         {"mSprite|Missing parameter:IFNOT", "mSprite|Missing parameter:IFFRAME",
          "mSprite|Missing parameter:IFHITID", "mSprite|Missing parameter:IFHITMASK"}},
        {"GOTO\nLOOP 0\nIFHIT x\n",
         {"NOP 0 0", "NOP 0 0", "NOP 0 0"},
         {"mSprite|Missing parameter:GOTO", "mSprite|Missing parameter:LOOP",
          "mSprite|Missing parameter:IFHIT"}},
        {"IF 1,4\nLOOP 300\n:4\n",
         {"IF 2 1", "NOP 0 0", ": 0 4"},
         {"mSprite|Label doesn't exist:300"}},
    };
    for (const Case& c : cases) {
        mSprite s;
        // Reports do not make the load fail: 1 says that the sprite has a script.
        EXPECT_EQ(Load(&s, c.text), 1) << c.text;
        EXPECT_EQ(Listing(s), c.listing) << c.text;
        EXPECT_EQ(TakeReports(), c.reports) << c.text;
    }
}

TEST_F(ScriptTest, ScriptWithoutInstructionsIsNotKept) {
    size_t before = TestLiveGlobalBlocks();
    const char* texts[] = {"", "// only\n// comments\nEND\nFRAME 3\n", "no keywords here\n"};
    for (const char* text : texts) {
        mSprite s;
        EXPECT_EQ(Load(&s, text), 0) << text;
        EXPECT_EQ(s.script, nullptr) << text;
        // Checked while the sprite is still alive, so the block must have been freed by the load
        // itself and not by the sprite's destructor.
        EXPECT_EQ(TestLiveGlobalBlocks(), before) << text;
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptTest, StreamNotOpenChangesNothing) {
    mSprite s;
    mFile closed;
    EXPECT_EQ(s.LoadScript(&closed), 0);
    EXPECT_EQ(s.LoadScript(nullptr), 0);
    EXPECT_EQ(s.script, nullptr);
    // The same refusal is tried again with a script in place, which must be neither replaced nor
    // extended.
    ASSERT_EQ(Load(&s, "FRAME 1\n"), 1);
    mScript* held = s.script;
    EXPECT_EQ(s.LoadScript(&closed), 0);
    EXPECT_EQ(s.script, held);
    EXPECT_EQ(held->count, 1);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptTest, UnallocatableBlockLeavesTheSpriteWithoutAScript) {
    mSprite s;
    mFile stream;
    // The stream is opened before the blocks are counted and the failure is armed, so neither is
    // disturbed by the opening.
    ASSERT_EQ(stream.OpenFile(dir.Write("s.txt", "FRAME 1\nLOOP 1\n").c_str(), 0), 1);
    size_t before = TestLiveGlobalBlocks();
    TestFailAllocation(1); // the script's block
    EXPECT_EQ(s.LoadScript(&stream), 0);
    EXPECT_EQ(s.script, nullptr);
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    stream.Close();
}

TEST_F(ScriptTest, InstructionsPastTheCapacityAreDropped) {
    std::string text;
    // The text has 301 instruction lines. Values 0 to 254 fill the script, so the last entry, at
    // index 254, holds 254.
    for (int i = 0; i < 300; i++) text += "FRAME " + std::to_string(i) + "\n";
    text += "GOTO 1\n";
    mSprite s;
    EXPECT_EQ(Load(&s, text), 1);
    ASSERT_EQ(s.script->count, 255);
    EXPECT_EQ(s.script->instructions[254].value, 254);
    EXPECT_TRUE(TakeReports().empty()); // the GOTO was dropped before it could be resolved
}

// Labels are looked up over the whole script, but only jumps of the newly added part are resolved.
// IFFRAME 3,5 finds LABEL 5 of the first script at index 2, while LOOP 2 finds the new label at
// index 4.
TEST_F(ScriptTest, SecondScriptIsAppendedAndResolvesOnlyItsOwnJumps) {
    mSprite s;
    ASSERT_EQ(Load(&s, "NOP\nNOP\nLABEL 5\nGOTO 5\n"), 1);
    EXPECT_EQ(Listing(s), (Lines{"NOP 0 0", "NOP 0 0", "LABEL 0 5", "GOTO 2 0"}));
    // Read again as a label number, the GOTO's 2 would now find the new LABEL 2.
    ASSERT_EQ(Load(&s, "LABEL 2\nIFFRAME 3,5\nLOOP 2\n"), 1);
    EXPECT_EQ(Listing(s), (Lines{"NOP 0 0", "NOP 0 0", "LABEL 0 5", "GOTO 2 0", "LABEL 0 2",
                                 "IFFRAME 2 3", "LOOP 4 0"}));
    // A second script with nothing in it keeps the first.
    EXPECT_EQ(Load(&s, "// nothing\n"), 1);
    EXPECT_EQ(s.script->count, 7);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptTest, CopiesShareTheScriptThatTheLastHolderDestroys) {
    size_t before = TestLiveGlobalBlocks();
    auto first = std::make_unique<mSprite>();
    ASSERT_EQ(Load(first.get(), "FRAME 4\n"), 1);
    auto copy = std::make_unique<mSprite>();
    copy->CopyFrom(first.get());
    EXPECT_EQ(copy->script, first->script);
    EXPECT_EQ(first->script->useCount, 2);
    // Appending through one shows in both.
    ASSERT_EQ(Load(copy.get(), "FRAME 5\n"), 1);
    EXPECT_EQ(Listing(*first), (Lines{"FRAME 0 4", "FRAME 0 5"}));
    // Destroying one holder only lowers the use count from 2 to 1; the instructions must stay
    // readable through the other.
    first.reset();
    EXPECT_EQ(copy->script->useCount, 1);
    EXPECT_EQ(Listing(*copy), (Lines{"FRAME 0 4", "FRAME 0 5"}));
    copy.reset();
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(ScriptTest, CompilesFromAMemoryStreamAndLongLines) {
    // Long text is placed after a parameter, before a keyword as blanks, and before a keyword as
    // other text, so a keyword must be found wherever it lies in a long line. The last line also
    // ends with the stream, without a line end.
    std::string text = "FRAME 1 " + std::string(200, 'x') + "\n" + std::string(300, ' ') +
                       "MOVEX 2\n" + std::string(100, 'y') + " SET 8";
    mSprite s;
    mFile stream;
    stream.OpenMemory(text.data(), int32_t(text.size()));
    EXPECT_EQ(s.LoadScript(&stream), 1);
    EXPECT_EQ(Listing(s), (Lines{"FRAME 0 1", "MOVEX 0 2", "SET 0 8"}));
}

TEST_F(ScriptTest, SpriteImagePutsTheStreamBackWhereTheScriptBegan) {
    mSpriteImage s;
    s.SetImage(Picture());
    mFile stream;
    ASSERT_EQ(stream.OpenFile(dir.Write("s.txt", "// header\nFRAME 2\nLOOP 1\n").c_str(), 0), 1);
    // "// header" and its line end take 10 bytes, so compiling begins at FRAME. The stream must
    // come back to this offset and not to 0.
    ASSERT_EQ(stream.Seek(10, 0), 10);
    EXPECT_EQ(s.LoadScript(&stream), 1);
    EXPECT_EQ(stream.Offset(), 10);
    EXPECT_EQ(Listing(s), (Lines{"FRAME 0 2", "NOP 0 0"}));
    EXPECT_EQ(TakeReports(), Lines{"mSprite|Label doesn't exist:1"});
    stream.Close();
    // A script without instructions must give 0 here too, although this sprite has a picture.
    mSpriteImage empty;
    empty.SetImage(Picture());
    ASSERT_EQ(stream.OpenFile(dir.Write("e.txt", "// nothing\n").c_str(), 0), 1);
    EXPECT_EQ(empty.LoadScript(&stream), 0); // as the compiler says
    EXPECT_EQ(empty.script, nullptr);
    stream.Close();
}

TEST_F(ScriptTest, WaveFileLineTakesTheWholeRestOfTheLine) {
    mSprite s;
    // The name contains both a keyword and comment signs. Neither may act: the line gives one
    // WAVEFILE instruction, and FRAME is compiled only from the next line.
    EXPECT_EQ(Load(&s, "WAVEFILE no such FRAME.wav // not a comment\nFRAME 2\n"), 1);
    EXPECT_EQ(Listing(s), (Lines{"WAVEFILE 0 0", "FRAME 0 2"}));
}

} // namespace
