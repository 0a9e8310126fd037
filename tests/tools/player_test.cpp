// The player's stage as pyxle-play makes it: the sprites that Player::Load makes of pictures and
// render parameters, and the colours that the window shows of them.
#include "engine/mDirector.h"
#include "tests/support/PlatformTest.h"
#include "tools/play/Player.h"
#include "writers/PictureFixtures.h"

#include "platform/gdi.h"
#include "platform/user.h"

#include <string>
#include <vector>

namespace {

constexpr picfix::Rgb kRed{255, 0, 0};
constexpr picfix::Rgb kBlue{0, 0, 255};
constexpr picfix::Rgb kGreen{0, 160, 0};
constexpr picfix::Rgb kGrey{90, 90, 90};

// A sheet of two 32 by 32 tiles side by side, the left one of colour index `left`, the right
// one of `right`, with the colour table given. Its top-left pixel, which a render list takes for
// the transparent colour, is of index `key`, as a sheet's background would be.
std::vector<uint8_t> Sheet(int bits, std::vector<picfix::Rgb> colors, uint32_t key, uint32_t left,
                           uint32_t right) {
    picfix::Bmp b{64, 32, bits, {}, std::move(colors)};
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 64; x++) b.values.push_back(x + y == 0 ? key : x < 32 ? left : right);
    return b.Bytes();
}

COLORREF Shown(mDirector* stage, int32_t x, int32_t y) {
    HDC dc = GetDC(stage->window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(stage->window, dc);
    return c;
}

COLORREF Ref(picfix::Rgb c) {
    return RGB(c.red, c.green, c.blue);
}

class PlayerTest : public PlatformTest {
protected:
    TempDir dir;
};

// The tiles of a sheet with a colour table of its own show in its colours, one after the other
// at their time, whichever indexes the table gives them.
TEST_F(PlayerTest, RenderListFramesShowInTheirPicturesColours) {
    struct Case {
        const char* name;
        int bits;
        std::vector<picfix::Rgb> colors;
        uint32_t key, red, blue; // the corner's and the tiles' indexes
    };
    const Case cases[] = {
        {"four colours", 4, {kGrey, kRed, kBlue, kGreen}, 0, 1, 2},
        {"blue first", 4, {kBlue, kRed, kGreen, kGrey}, 3, 1, 0},
        {"at the top", 8, std::vector<picfix::Rgb>(256, kGrey), 0, 250, 252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<picfix::Rgb> colors = c.colors;
        if (c.bits == 8) {
            colors[c.red] = kRed;
            colors[c.blue] = kBlue;
        }
        dir.Write("sheet.bmp", Sheet(c.bits, colors, c.key, c.red, c.blue));
        std::string params =
            dir.Write("sheet.txt", std::string("FILE sheet.bmp\nTIME 250\nTILE 32,32\nEND\n"));
        play::Player player;
        ASSERT_TRUE(player.Load({{params, "", true}}));
        ASSERT_TRUE(player.Show(96, 64, "sheet"));
        mDirector* stage = player.stage();
        stage->Tick();
        // One sprite: its 32 by 32 frame in the middle of the 96 by 64 stage.
        EXPECT_EQ(Shown(stage, 40, 24), Ref(kRed));
        TestAdvanceClock(250);
        stage->Tick();
        EXPECT_EQ(Shown(stage, 40, 24), Ref(kBlue));
        EXPECT_EQ(Shown(stage, 20, 24), RGB(0, 0, 0)); // the stage around it
        TestAdvanceClock(250);
        stage->Tick();
        EXPECT_EQ(Shown(stage, 40, 24), Ref(kRed));
        player.Hide();
        EXPECT_TRUE(TakeReports().empty());
    }
}

} // namespace
