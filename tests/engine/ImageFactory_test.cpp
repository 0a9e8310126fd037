// The extension of a file name and the reader that the factory makes for it.
#include "engine/ImageFactory.h"
#include "media/mImageBMP.h"
#include "media/mImageFlic.h"
#include "media/mImagePCX.h"
#include "tests/support/PlatformTest.h"

#include <memory>
#include <string>

namespace {

using ImageFactoryTest = PlatformTest;

// Returns what ExtensionOf left in the buffer, read up to its first zero byte. The buffer holds
// three characters and the terminator, and starts full of 'x', so an answer such as "" or "B"
// comes out right only if ExtensionOf wrote the zero itself.
std::string Extension(const char* name) {
    char extension[4] = {'x', 'x', 'x', 'x'};
    ExtensionOf(name, extension);
    return extension;
}

// Answers are in upper case whatever the case of the name, and a longer extension is cut, not
// refused: "image.jpeg" gives "JPE".
TEST_F(ImageFactoryTest, ExtensionIsUpToThreeCharactersAfterTheFirstDotOfTheName) {
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"sheet.pcx", "PCX"},
        {"backup.tar.gz", "TAR"}, // the first dot counts
        {"README", ""},
        {"", ""},
        {"a.", ""},
        {"a.b", "B"},
        {"movie.FlC", "FLC"},
        {"image.jpeg", "JPE"},
        {"../art.d/walk.flc", "FLC"}, // a dot in a folder is not the file's
        {"./walk.bmp", "BMP"},
        {"old.d/README", ""},
        {"C:\\art.d\\walk.flc", "FLC"}, // Windows' separator too
        {"art.d\\README", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Extension(c.name), c.extension) << c.name;
    // A null name answers as a name without a dot does.
    EXPECT_EQ(Extension(nullptr), "");
}

TEST_F(ImageFactoryTest, EachExtensionOfTheTableMakesItsReaderUnopened) {
    const struct {
        const char* name;
        // Tells the reader's class by dynamic_cast, which gives null for an object of another
        // class.
        bool (*is)(mImageBitmap*);
    } cases[] = {
        {"a.bmp", [](mImageBitmap* i) { return dynamic_cast<mImageBMP*>(i) != nullptr; }},
        {"a.fli", [](mImageBitmap* i) { return dynamic_cast<mImageFlic*>(i) != nullptr; }},
        {"a.FLC", [](mImageBitmap* i) { return dynamic_cast<mImageFlic*>(i) != nullptr; }},
        // Three characters are compared: "flix" is read as FLI.
        {"a.flix", [](mImageBitmap* i) { return dynamic_cast<mImageFlic*>(i) != nullptr; }},
        {"a.pcx",
         [](mImageBitmap* i) {
             // The cast to mImagePCX would also accept a class derived from it, so mImageDCX is
             // ruled out separately.
             return dynamic_cast<mImagePCX*>(i) && !dynamic_cast<mImageDCX*>(i);
         }},
        {"a.dcx", [](mImageBitmap* i) { return dynamic_cast<mImageDCX*>(i) != nullptr; }},
    };
    for (const auto& c : cases) {
        // The caller owns the reader; it is deleted at the end of each pass.
        std::unique_ptr<mImageBitmap> image(CreateImageForFile(c.name));
        ASSERT_TRUE(image) << c.name;
        EXPECT_TRUE(c.is(image.get())) << c.name;
        // None of the named files is created here: the reader is chosen by name alone and comes
        // back not yet open.
        EXPECT_EQ(image->info->isOpen, 0) << c.name;
        EXPECT_EQ(image->imageInfo->tag, 0u) << c.name;
    }
    EXPECT_TRUE(TestMessageBoxes().empty());
}

// A refused name gives a null reader and exactly one message box, whose text ends after the colon
// when the extension is empty.
TEST_F(ImageFactoryTest, AnyOtherExtensionIsAFileTypeErrorNamingIt) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"backup.tar.gz", "File type error:TAR"},
        {"noextension", "File type error:"},
    };
    for (const auto& c : cases) {
        // Boxes add up across passes; without this the second case would count two.
        TestClearMessageBoxes();
        std::unique_ptr<mImageBitmap> image(CreateImageForFile(c.name));
        EXPECT_FALSE(image) << c.name;
        // Stops the test here if no box was shown, since element 0 is read next.
        ASSERT_EQ(TestMessageBoxes().size(), 1u) << c.name;
        EXPECT_EQ(TestMessageBoxes()[0].caption, "mImageBitmap");
        EXPECT_EQ(TestMessageBoxes()[0].text, c.text);
    }
}

} // namespace
