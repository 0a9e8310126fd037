/*
 * Makes mObject report errors, warnings and questions, then reads back the caption, text, icon,
 * owner and answer of the recorded message box. The fixture's helper takes the one recorded box
 * and clears the record, so each check sees just the report before it. Class numbers lead to
 * captions, codes to texts, and a detail is joined on behind the text. String resources, the box's
 * answer and the report sink are set outside the object, so a test that changes them affects later
 * reports until they are put back.
 */
#include "base/mObject.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"

#include <string>
#include <vector>

namespace {

class ObjectTest : public PlatformTest {
protected:
    // The resource module is a global that outlives the fixture. Left set, it would let later
    // tests find replacement strings where they expect the built-in names.
    void TearDown() override {
        gResourceInstance = nullptr;
        PlatformTest::TearDown();
    }

    // The one box a report showed.
    RecordedMessageBox Shown() {
        // A function that returns a value cannot use ASSERT, so the check goes on after a failure,
        // and the empty case below yields a blank box instead of calling back() on an empty list.
        EXPECT_EQ(TestMessageBoxes().size(), 1u);
        RecordedMessageBox box =
            TestMessageBoxes().empty() ? RecordedMessageBox{} : TestMessageBoxes().back();
        // The box is already copied. Without clearing, a second call in the same test would count
        // two boxes.
        TestClearMessageBoxes();
        return box;
    }

    mObject object;
};

TEST_F(ObjectTest, CaptionsAndTextsComeFromTheTables) {
    // Class 20 and code 22 lie just past the last entries, and -1 lies before the first, so both
    // ends of each table are covered. Code 0 has no message of its own: the detail then stands
    // alone without a colon. An empty detail is not the same as a null one, since it still brings
    // the colon.
    struct Case {
        int32_t classId, code;
        const char* detail;
        const char* caption;
        const char* text;
    } cases[] = {
        {0, 1, nullptr, "mObject", "Out of memory"},
        {3, 5, "a.flc", "mFile", "File open error:a.flc"},
        {19, 21, nullptr, "mSpriteGroup", "Bad ProgInst Value"},
        {20, 22, nullptr, "Unknown Object", "Unknown Error"},
        {-1, -1, nullptr, "Unknown Object", "Unknown Error"},
        {18, 18, "LOOP", "mImageDCX", "Label doesn't exist:LOOP"},
        {7, 0, "detail only", "mImageFlic", "detail only"},
        {7, 0, nullptr, "mImageFlic", ""},
        {16, 20, "", "mScript", "Value out of range:"},
    };
    for (const Case& c : cases) {
        object.ReportError(c.classId, c.code, c.detail);
        RecordedMessageBox box = Shown();
        EXPECT_EQ(box.caption, c.caption) << c.classId;
        EXPECT_EQ(box.text, c.text) << c.code;
        EXPECT_EQ(box.type, uint32_t(MB_ICONHAND));
    }
}

TEST_F(ObjectTest, DetailIsCutToFortyCharacters) {
    std::string fifty(50, 'x');
    // The letters run on through the alphabet, so a cut at the wrong place or a shifted start
    // changes the text. The limit counts the detail alone: 16 characters of "File read error:" and
    // 40 of detail make 56.
    for (int i = 0; i < 50; i++) fifty[i] = char('A' + i % 26);
    object.ReportError(kClassFile, kErrFileRead, fifty.c_str());
    EXPECT_EQ(Shown().text, "File read error:" + fifty.substr(0, 40));
    object.ReportError(kClassFile, kErrNone, fifty.c_str());
    EXPECT_EQ(Shown().text, fifty.substr(0, 40));
}

TEST_F(ObjectTest, SeverityChoosesTheIcon) {
    struct Case {
        int32_t severity;
        uint32_t icon;
    } cases[] = {{0, MB_ICONHAND},
                 {1, MB_ICONQUESTION},
                 {2, MB_ICONEXCLAMATION},
                 {3, MB_ICONASTERISK},
                 {-5, MB_ICONASTERISK}};
    // Severities 0 to 2 have icons of their own. Other values, here 3 and -5, fall to the asterisk
    // rather than being refused.
    for (const Case& c : cases) {
        object.Report(c.severity, kClassBitmap, kErrBitmap, nullptr);
        EXPECT_EQ(Shown().type, c.icon) << c.severity;
    }
    object.ReportWarning(kClassBitmap, kErrBitmap, nullptr);
    EXPECT_EQ(Shown().type, uint32_t(MB_ICONEXCLAMATION));
}

TEST_F(ObjectTest, ReportAnswersWhatTheBoxAnswers) {
    // Two different answers in turn show that the result comes from the box and is not fixed.
    TestSetMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(object.ReportError(kClassFile, kErrFileRead, nullptr), IDCANCEL);
    TestSetMessageBoxAnswer(IDOK);
    EXPECT_EQ(object.ReportError(kClassFile, kErrFileRead, nullptr), IDOK);
}

TEST_F(ObjectTest, StringResourcesOverrideNamesAndMessagesAlike) {
    HINSTANCE module = GetModuleHandleA(nullptr);
    // One string replaces both the caption and the message, because this class and this code lead
    // to the same string number. Its first 39 characters end with the blank after "at".
    TestAddString(module, 4405, "Picture maker with a long name, cut at 39 chars");
    gResourceInstance = module;
    object.ReportError(kClassImageBitmap, kErrFileOpen, "x.bmp");
    RecordedMessageBox box = Shown();
    std::string replacement =
        std::string("Picture maker with a long name, cut at 39 chars").substr(0, 39);
    EXPECT_EQ(box.caption, replacement);
    EXPECT_EQ(box.text, replacement + ":x.bmp");
    // Without a string of its own, a class keeps its built-in name.
    object.ReportError(kClassFile, kErrFileRead, nullptr);
    box = Shown();
    EXPECT_EQ(box.caption, "mFile");
    EXPECT_EQ(box.text, "File read error");
}

TEST_F(ObjectTest, DestroyingAHeldObjectWarnsAndGoesOn) {
    auto* held = new mObject;
    // A count above zero at destruction gives a warning, not an error, and the delete still
    // completes.
    held->useCount = 1;
    delete held;
    RecordedMessageBox box = Shown();
    EXPECT_EQ(box.caption, "mObject");
    EXPECT_EQ(box.text, "Still in use");
    EXPECT_EQ(box.type, uint32_t(MB_ICONEXCLAMATION));

    auto* free = new mObject;
    delete free;
    EXPECT_TRUE(TestMessageBoxes().empty());
}

// A program's own sink takes every report in place of the message boxes, with the severity
// and the same caption and text; null puts the boxes back.
TEST_F(ObjectTest, AnInstalledSinkTakesTheReportsInsteadOfTheBoxes) {
    struct Taken {
        int32_t severity;
        std::string caption, text;
    };
    // The sink is a lambda without captures, so it can reach the list only because the list is
    // static. A static list also survives a repeated run of the test, hence the clear.
    static std::vector<Taken> taken;
    taken.clear();
    ReportSink own = [](int32_t severity, const char* caption, const char* text) -> int32_t {
        taken.push_back({severity, caption, text});
        return IDNO;
    };
    ReportSink before = SetReportSink(own);
    EXPECT_EQ(object.ReportError(kClassFile, kErrFileOpen, "a.flc"), IDNO);
    EXPECT_EQ(object.Report(kSeverityQuestion, kClassSprite, kErrNotTested, nullptr), IDNO);
    EXPECT_TRUE(TestMessageBoxes().empty());
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].severity, kSeverityError);
    EXPECT_EQ(taken[0].caption, "mFile");
    EXPECT_EQ(taken[0].text, "File open error:a.flc");
    EXPECT_EQ(taken[1].severity, kSeverityQuestion);
    EXPECT_EQ(taken[1].caption, "mSprite");

    // Each call returns the sink it replaces, which is how a caller can later restore the former
    // one.
    EXPECT_EQ(SetReportSink(nullptr), own);
    object.ReportWarning(kClassFile, kErrFileRead, nullptr);
    EXPECT_EQ(Shown().text, "File read error");
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(SetReportSink(before), before); // the message boxes were in place again
}

TEST_F(ObjectTest, BoxIsOwnedByTheActiveWindow) {
    object.ReportError(kClassFile, kErrFileRead, nullptr);
    EXPECT_EQ(Shown().owner, GetActiveWindow());
}

} // namespace
