#include "base/mObject.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "tests/support/PlatformTest.h"

#include <string>

namespace {

class ObjectTest : public PlatformTest {
protected:
    void TearDown() override {
        gResourceInstance = nullptr;
        PlatformTest::TearDown();
    }

    // The one box a report showed.
    RecordedMessageBox Shown() {
        EXPECT_EQ(TestMessageBoxes().size(), 1u);
        RecordedMessageBox box =
            TestMessageBoxes().empty() ? RecordedMessageBox{} : TestMessageBoxes().back();
        TestClearMessageBoxes();
        return box;
    }

    mObject object;
};

TEST_F(ObjectTest, CaptionsAndTextsComeFromTheTables) {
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
    for (const Case& c : cases) {
        object.Report(c.severity, kClassBitmap, kErrBitmap, nullptr);
        EXPECT_EQ(Shown().type, c.icon) << c.severity;
    }
    object.ReportWarning(kClassBitmap, kErrBitmap, nullptr);
    EXPECT_EQ(Shown().type, uint32_t(MB_ICONEXCLAMATION));
}

TEST_F(ObjectTest, ReportAnswersWhatTheBoxAnswers) {
    TestSetMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(object.ReportError(kClassFile, kErrFileRead, nullptr), IDCANCEL);
    TestSetMessageBoxAnswer(IDOK);
    EXPECT_EQ(object.ReportError(kClassFile, kErrFileRead, nullptr), IDOK);
}

TEST_F(ObjectTest, StringResourcesOverrideNamesAndMessagesAlike) {
    HINSTANCE module = GetModuleHandleA(nullptr);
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

TEST_F(ObjectTest, BoxIsOwnedByTheActiveWindow) {
    object.ReportError(kClassFile, kErrFileRead, nullptr);
    EXPECT_EQ(Shown().owner, GetActiveWindow());
}

} // namespace
