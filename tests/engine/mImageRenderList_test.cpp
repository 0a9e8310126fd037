// The render-list image: nodes made by AddRenderNode and read from render parameters (files,
// rectangles, tiles, chosen frames, origins, times, changed areas, the reports), the nodes
// shown as frames, and a sprite on a stage playing them.
#include "engine/mImageRenderList.h"
#include "engine/mSpriteImage.h"
#include "tests/engine/SpriteFixtures.h"
#include "writers/PictureFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using spritefix::FramePixels;
using spritefix::kHeight;
using spritefix::kWidth;

// Each test writes a small text of render parameters, has an image read it, and compares the
// resulting nodes, the frames drawn from them or the window's pixels with what the two source
// pictures hold. SetUp writes those pictures to files: an animation, whose frames FramePixels can
// compute again, and a sheet, whose pixels stay in memory for SheetPart. Read has to come before
// Drawn and Nodes, which work on the image it returns; Drawn also moves the image to the frame it
// draws.
class RenderListTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Twelve frames of 40 ms each, the counts and times the tests expect when the text sets
        // none. The palette change at frame 2 touches an index no frame uses, so comparisons by
        // index are not affected.
        flc = dir.Write("walk.flc", spritefix::Animation(12, 40, 2));
        // 100 by 70 is deliberately no multiple of 32: three tiles fit across with 4 pixels left
        // over, two fit down with 6 left over.
        sheet = picfix::MakeBmp(100, 70, 8);
        // Indexes between the static colours reach the window as themselves.
        for (uint32_t& v : sheet.values) v = 10 + v % 200;
        // Written only after the values were remapped, so the file and the values SheetPart reads
        // agree.
        bmp = dir.Write("sheet.bmp", sheet.Bytes());
    }

    // The image's nodes read from `text`; the result of the reading in `result`.
    std::unique_ptr<mImageRenderList> Read(const std::string& text, int32_t* result = nullptr) {
        // The text is held behind a pointer in the fixture, so the bytes given to OpenMemory keep
        // their address until the test ends, even when the vector grows.
        texts.push_back(std::make_unique<std::string>(text));
        mFile stream;
        stream.OpenMemory(texts.back()->data(), int32_t(texts.back()->size()));
        auto image = std::make_unique<mImageRenderList>();
        int32_t got = image->ReadRenderParameters(&stream);
        if (result) *result = got;
        stream.Close();
        return image;
    }

    // The frame drawn by the image into a bitmap of its size, top row first.
    static std::vector<uint8_t> Drawn(mImageRenderList& image, int32_t frame) {
        // The seek comes first because it fills frameInfo, and nodes of one image may differ in
        // size: the target is made to fit this frame alone.
        EXPECT_EQ(image.SeekFrame(frame, 0), frame);
        const FrameInfo& f = *image.frameInfo;
        mBitmap target;
        EXPECT_EQ(target.Create(f.width, f.height, 8), 1);
        image.SetTarget(&target);
        image.Draw(0, 0, nullptr);
        // The target is a local bitmap, so the image must let go of it before this function
        // returns, or it would keep a pointer to a destroyed object.
        image.SetTarget(nullptr);
        std::vector<uint8_t> out;
        // Rows are reached from topRow by rowStep and not by the width, so the pixels come out top
        // row first however the rows lie in memory.
        for (int32_t y = 0; y < f.height; y++)
            for (int32_t x = 0; x < f.width; x++)
                out.push_back(target.info->topRow[y * target.info->rowStep + x]);
        return out;
    }

    // The sheet's pixels of a rectangle, top row first.
    std::vector<uint8_t> SheetPart(const RECT& r) const {
        // Right and bottom are exclusive, as in every RECT here: {0, 0, 32, 32} gives 1024 pixels.
        // The rectangle must lie inside the sheet, since nothing is clipped here.
        std::vector<uint8_t> out;
        for (int32_t y = r.top; y < r.bottom; y++)
            for (int32_t x = r.left; x < r.right; x++)
                out.push_back(uint8_t(sheet.values[size_t(y) * sheet.width + x]));
        return out;
    }

    // The window's pixels of a width by height area at (left, top), top row first.
    std::vector<uint8_t> Window(int32_t left, int32_t top, int32_t width, int32_t height) const {
        int32_t w = 0, h = 0;
        // The row length w comes from the window itself. An area reaching below the last row makes
        // at() throw instead of reading foreign memory.
        std::vector<uint8_t> all = TestWindowPixels(window, &w, &h);
        std::vector<uint8_t> out;
        for (int32_t y = top; y < top + height; y++)
            for (int32_t x = left; x < left + width; x++) out.push_back(all.at(size_t(y) * w + x));
        return out;
    }

    // Follows the ring of nodes once round from firstNode; an image without nodes gives an empty
    // list. The limit on the count ends the walk if a damaged ring never returns to its first
    // node.
    static std::vector<RenderNode*> Nodes(const mImageRenderList& image) {
        std::vector<RenderNode*> out;
        RenderNode* node = image.firstNode;
        if (!node) return out;
        do {
            out.push_back(node);
            node = node->next;
        } while (node != image.firstNode && out.size() < 100000);
        return out;
    }

    TempDir dir;
    std::string flc, bmp;
    picfix::Bmp sheet;
    std::vector<std::unique_ptr<std::string>> texts;
};

TEST_F(RenderListTest, AFileAloneMakesOneNodePerFrameWithTheFrameDelays) {
    int32_t result = 0;
    auto image = Read("FILE " + flc + "\nEND\n", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(image->imageInfo->tag, mImageRenderList::kTag);
    ASSERT_EQ(image->imageInfo->frames, 12);
    std::vector<RenderNode*> nodes = Nodes(*image);
    ASSERT_EQ(nodes.size(), 12u);
    for (int k = 0; k < 12; k++) {
        EXPECT_EQ(nodes[k]->time, 40u) << k;
        EXPECT_EQ(nodes[k]->source, (RECT{0, 0, kWidth, kHeight})) << k;
        EXPECT_EQ(nodes[k]->spare, 0);
        // Checked for every node, the last one included, so the backward links close the ring as
        // the forward ones do.
        EXPECT_EQ(nodes[k]->next->prev, nodes[k]);
        // Drawn leaves the image on frame k, which is why frameInfo in the next check describes
        // that frame.
        EXPECT_EQ(Drawn(*image, k), FramePixels(k)) << k;
        EXPECT_EQ(image->frameInfo->delayMs, 40);
    }
    // The changed area of a later frame is what the animation changed, not the whole frame.
    EXPECT_EQ(nodes[0]->delta, (RECT{0, 0, kWidth, kHeight}));
    // The block moves from columns 0 to 3 to columns 4 to 7, so far less than the 32 columns of
    // the frame differ.
    EXPECT_LT(nodes[1]->delta.right - nodes[1]->delta.left, kWidth);
    EXPECT_EQ(nodes.back()->next, nodes.front());
    EXPECT_EQ(image->imageInfo->imageWidth, kWidth);
    EXPECT_EQ(image->imageInfo->imageHeight, kHeight);
    EXPECT_TRUE(TakeReports().empty());

    // The end of the text ends the reading as END does.
    image = Read("file=" + flc, &result);
    // This text also writes the keyword in lower case with an equals sign in place of the space,
    // and has no line end.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(image->imageInfo->frames, 12);
}

TEST_F(RenderListTest, TilesAreWholeTilesOnlyInRowOrder) {
    auto image = Read("FILE " + bmp + "\nTIME 90\nORIGIN 3,4\nTILE 32,32\nEND\n");
    std::vector<RenderNode*> nodes = Nodes(*image);
    ASSERT_EQ(nodes.size(), 6u); // 3 by 2; the strips of 4 and 6 pixels are not used
    for (int i = 0; i < 6; i++) {
        // Tile 4, for example, is column 1 of row 1: {32, 32, 64, 64}.
        RECT want{32 * (i % 3), 32 * (i / 3), 32 * (i % 3) + 32, 32 * (i / 3) + 32};
        EXPECT_EQ(nodes[i]->source, want) << i;
        // The changed area counts from the tile's own corner, not from the sheet's, so it is the
        // same for all six.
        EXPECT_EQ(nodes[i]->delta, (RECT{0, 0, 32, 32})) << i;
        EXPECT_EQ(nodes[i]->time, 90u);
        EXPECT_EQ(nodes[i]->originX, 3);
        EXPECT_EQ(nodes[i]->originY, 4);
        EXPECT_EQ(nodes[i]->bitmap, nodes[0]->bitmap); // one snapshot, held by every tile
        EXPECT_EQ(Drawn(*image, i), SheetPart(want)) << i;
        EXPECT_EQ(image->frameInfo->originX, 3);
    }
    // Six uses for six nodes: a seventh would be a holder left over from the reading, and would
    // keep the bitmap alive after its nodes.
    EXPECT_EQ(nodes[0]->bitmap->useCount, 6);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RenderListTest, RectanglesAndChangedAreasAreClippedAndEmptyOnesRefused) {
    // Sources are in the sheet's coordinates, deltas in those of the node. "Partly outside" shows
    // both: -5,60,120,90 is cut to the sheet as {0, 60, 100, 70}, and its delta becomes {0, 0,
    // 100, 10}. In "numbers left out", RECT 8 replaces the left edge alone, giving {8, 4, 20, 20},
    // 12 wide and 16 high.
    const struct {
        const char* name;
        std::string lines;
        std::vector<RECT> sources, deltas;
        int reports; // of "Bad rectangle"
    } cases[] = {
        {"inside", "RECT 10,20,30,25", {{10, 20, 30, 25}}, {{0, 0, 20, 5}}, 0},
        {"partly outside", "RECT -5,60,120,90", {{0, 60, 100, 70}}, {{0, 0, 100, 10}}, 0},
        {"entirely outside", "RECT 200,0,300,10", {}, {}, 1},
        {"empty", "RECT 10,10,10,20", {}, {}, 1},
        {"delta larger than the node",
         "DELTA -4,-4,500,500\nRECT 0,0,8,8",
         {{0, 0, 8, 8}},
         {{0, 0, 8, 8}},
         0},
        {"delta inside the node", "DELTA 2,3,5,6\nRECT 0,0,8,8", {{0, 0, 8, 8}}, {{2, 3, 5, 6}}, 0},
        {"delta outside the node", "DELTA 20,20,30,30\nRECT 0,0,8,8", {}, {}, 1},
        {"numbers left out keep the old ones",
         "RECT 4,4,20,20\nRECT 8",
         {{4, 4, 20, 20}, {8, 4, 20, 20}},
         {{0, 0, 16, 16}, {0, 0, 12, 16}},
         0},
        {"two nodes: the larger sizes",
         "RECT 0,0,40,10\nRECT 0,0,20,30",
         {{0, 0, 40, 10}, {0, 0, 20, 30}},
         {{0, 0, 40, 10}, {0, 0, 20, 30}},
         0},
    };
    for (const auto& c : cases) {
        auto image = Read("FILE " + bmp + "\n" + c.lines + "\nEND\n");
        std::vector<RenderNode*> nodes = Nodes(*image);
        // A wrong count has to end the test here, because the loop below indexes the expected
        // lists by node.
        ASSERT_EQ(nodes.size(), c.sources.size()) << c.name;
        EXPECT_EQ(image->imageInfo->frames, int32_t(nodes.size())) << c.name;
        // Width and height are maxima taken separately, so nodes of 40 by 10 and 20 by 30 make an
        // image of 40 by 30, a size neither has. Without nodes both stay 0.
        int32_t width = 0, height = 0;
        for (size_t i = 0; i < nodes.size(); i++) {
            EXPECT_EQ(nodes[i]->source, c.sources[i]) << c.name << " " << i;
            EXPECT_EQ(nodes[i]->delta, c.deltas[i]) << c.name << " " << i;
            width = std::max(width, c.sources[i].right - c.sources[i].left);
            height = std::max(height, c.sources[i].bottom - c.sources[i].top);
        }
        EXPECT_EQ(image->imageInfo->imageWidth, width) << c.name;
        EXPECT_EQ(image->imageInfo->imageHeight, height) << c.name;
        EXPECT_EQ(TakeReports(), std::vector<std::string>(c.reports, "mImageBitmap|Bad rectangle"))
            << c.name;
    }
}

TEST_F(RenderListTest, ChosenFramesReplaceTheFilesOwnFrames) {
    auto image = Read("FILE " + flc + "\nSOURCEFRAME 3\nTIME 250\nSOURCEFRAME 7\nEND\n");
    std::vector<RenderNode*> nodes = Nodes(*image);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(Drawn(*image, 0), FramePixels(3));
    EXPECT_EQ(Drawn(*image, 1), FramePixels(7));
    // TIME applies to the node pending when it comes; the next frame sets its own again.
    EXPECT_EQ(nodes[0]->time, 250u);
    EXPECT_EQ(nodes[1]->time, 40u);

    // A RECT cancels the pending frames: only the cut nodes remain.
    image = Read("FILE " + flc + "\nRECT 0,0,4,4\nFILE " + flc + "\nEND\n");
    // One node cut by RECT from the first FILE, plus the twelve frames of the second, which
    // nothing cancels before END.
    EXPECT_EQ(image->imageInfo->frames, 13);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RenderListTest, KeywordsWithoutASourceStopTheReading) {
    // A result of 0 means the reading stopped at a keyword that needs a source, so the FILE after
    // the first RECT adds no frame. A FILE that fails only reports: the reading goes on to the
    // next keyword, which then gives the second report. Nodes made before the stop remain, hence
    // the one frame of the case with two RECT lines. Settings alone, unknown words and comments
    // need no source and pass without a report.
    const struct {
        std::string text;
        int32_t result;
        std::vector<std::string> reports;
        int32_t frames;
    } cases[] = {
        {"RECT 0,0,4,4\nFILE " + bmp, 0, {"mImageBitmap|File type error:RECT"}, 0},
        {"TILE 4,4", 0, {"mImageBitmap|File type error:TILE"}, 0},
        {"SOURCEFRAME 2", 0, {"mImageBitmap|File type error:SOURCEFRAME"}, 0},
        {"FILE sheet.gif\nRECT 0,0,4,4",
         0,
         {"mImageBitmap|File type error:GIF", "mImageBitmap|File type error:RECT"},
         0},
        {"FILE " + dir.path() + "/missing.bmp\nTILE 4,4",
         0,
         {"mFile|File open error:" + (dir.path() + "/missing.bmp").substr(0, 40),
          "mImageBitmap|File type error:TILE"},
         0},
        // The source of an earlier FILE is gone once a FILE fails.
        {"FILE " + bmp + "\nRECT 0,0,4,4\nFILE x.txt\nRECT 0,0,4,4",
         0,
         {"mImageBitmap|File type error:TXT", "mImageBitmap|File type error:RECT"},
         1},
        {"ORIGIN 1,2\nTIME 5\nDELTA 0,0,1,1\nsome words\n// RECT in a comment\nEND", 1, {}, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a result that was never stored would show.
        int32_t result = -1;
        auto image = Read(c.text, &result);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(TakeReports(), c.reports) << c.text;
        EXPECT_EQ(image->imageInfo->frames, c.frames) << c.text;
    }
    mFile closed;
    mImageRenderList image;
    EXPECT_EQ(image.ReadRenderParameters(&closed), 0);
    EXPECT_EQ(image.ReadRenderParameters(nullptr), 0);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(RenderListTest, TheNodesAreBoundedAndTheirBitmapsFreedWithTheImage) {
    size_t before = TestLiveGlobalBlocks();
    {
        // Asks for 7000 tiles of one pixel and a rectangle after them. The count stops at the
        // limit and the whole excess gives a single report.
        auto image = Read("FILE " + bmp + "\nTILE 1,1\nRECT 0,0,2,2\nEND");
        EXPECT_EQ(image->imageInfo->frames, mImageRenderList::kMaxNodes);
        EXPECT_EQ(TakeReports(),
                  std::vector<std::string>{"mImageBitmap|Value out of range:frames"});
        // Refused and rejected nodes leave no holder behind.
        image = Read("FILE " + bmp +
                     "\nRECT 500,500,600,600\nSOURCEFRAME 0\nSOURCEFRAME 0\n"
                     "FILE " +
                     flc + "\nEND");
        // The rectangle outside the sheet adds nothing, choosing frame 0 twice adds two nodes, and
        // the animation adds its twelve.
        EXPECT_EQ(image->imageInfo->frames, 2 + 12);
        TakeReports();
    }
    // Counted after the inner scope has destroyed the image, so any block still held by a node, a
    // bitmap or a refused frame would show as a difference.
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
}

TEST_F(RenderListTest, EveryFailedAllocationWhileReadingLosesOnlyItsFrame) {
    size_t before = TestLiveGlobalBlocks();
    // Moves the failure one allocation further each round, so it strikes at different points of
    // opening, copying and adding nodes.
    for (int n = 1; n <= 40; n++) {
        TestFailAllocation(n);
        auto image = Read("FILE " + flc + "\nFILE " + bmp + "\nTILE 50,35\nEND");
        // Switched off before the checks, so that a failure still waiting cannot hit them.
        TestFailAllocation(0);
        // Twelve animation frames and four tiles, as 50 by 35 fits the sheet twice each way; a
        // failure may only lower this.
        EXPECT_LE(image->imageInfo->frames, 12 + 4) << n;
        // The ring and the stored count must agree even when a node was lost halfway.
        EXPECT_EQ(int32_t(Nodes(*image).size()), image->imageInfo->frames) << n;
        image.reset();
        EXPECT_EQ(TestLiveGlobalBlocks(), before) << n;
        TestClearMessageBoxes();
    }
}

TEST_F(RenderListTest, FlagsReachEveryNodeBitmapAndNewNodes) {
    mImageRenderList image;
    // Set while the image has no nodes: the flag has to be remembered and given to bitmaps added
    // later.
    image.EnableTransparency(1);
    // Held by their nodes, the bitmaps are destroyed with the image.
    mBitmap& a = *new mBitmap();
    mBitmap& b = *new mBitmap();
    ASSERT_EQ(a.Create(8, 8, 8), 1);
    ASSERT_EQ(b.Create(4, 4, 8), 1);
    // With both rectangles null the node shows the whole bitmap, as the width of 8 below confirms.
    // Adding a node also makes it the current frame.
    EXPECT_EQ(image.AddRenderNode(&a, nullptr, 0, 0, 10, nullptr), 1);
    EXPECT_EQ(image.frameInfo->current, 0);
    EXPECT_EQ(a.info->flags, mBitmap::kFlagTransparent);
    image.EnableRemap(1);
    EXPECT_EQ(image.AddRenderNode(&b, nullptr, 1, 2, 20, nullptr), 1);
    EXPECT_EQ(image.frameInfo->current, 1);
    // The second bitmap receives both flags on being added, while the first gets its remap flag
    // from EnableRemap, through the node that already holds it.
    EXPECT_EQ(b.info->flags, mBitmap::kFlagTransparent | mBitmap::kFlagRemap);
    EXPECT_EQ(a.info->flags, mBitmap::kFlagTransparent | mBitmap::kFlagRemap);
    image.EnableTransparency(0);
    image.EnableRemap(0);
    EXPECT_EQ(a.info->flags | b.info->flags, 0u);
    EXPECT_EQ(image.imageInfo->frames, 2);
    EXPECT_EQ(image.imageInfo->imageWidth, 8);

    // Frames by origin, and the frame record of each.
    EXPECT_EQ(image.SeekFrame(0, 0), 0);
    EXPECT_EQ(image.frameInfo->width, 8);
    // Origin 1 counts from the current frame, 0 + 1 = 1. Origin 2, used below, counts back from
    // the number of frames, 2 - 2 = 0.
    EXPECT_EQ(image.SeekFrame(1, 1), 1);
    EXPECT_EQ(image.frameInfo->width, 4);
    EXPECT_EQ(image.frameInfo->originY, 2);
    EXPECT_EQ(image.frameInfo->delayMs, 20);
    EXPECT_EQ(image.SeekFrame(2, 2), 0);
    EXPECT_EQ(image.SeekFrame(5, 0), 0); // outside: the frame stays
    mBitmap* copy = image.CreateBitmap(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->info->width, 8);
    // No node holds this bitmap, so unlike the two above it has to be deleted here.
    delete copy;
}

TEST_F(RenderListTest, ASpriteOnAStagePlaysTheNodesAtTheirTimesAroundTheirHotSpot) {
    size_t before = TestLiveGlobalBlocks();
    {
        mDirector* d = Stage(120, 80);
        mSpriteImage s;
        // The sprite takes the image over from the unique_ptr; the block count at the end of the
        // test shows that it is freed with the sprite.
        s.SetImage(Read("FILE " + bmp + "\nTIME 50\nORIGIN 16,16\nTILE 32,32\nEND").release());
        ASSERT_EQ(s.image->imageInfo->frames, 6);
        s.SetPosition(40, 40, 0);
        d->AddRenderer(&s);
        d->Present();
        // Position 40 less origin 16 gives 24 for the left and top edges, and the tile's 32 pixels
        // end at 56.
        EXPECT_EQ(s.bounds, (RECT{24, 24, 56, 56})); // the hot spot at the position
        EXPECT_EQ(s.interval, 50u);
        EXPECT_EQ(Window(24, 24, 32, 32), SheetPart({0, 0, 32, 32}));
        // The pixel just left of the sprite is still background. Sheet indexes start at 10, so a 0
        // cannot come from the picture.
        EXPECT_EQ(Window(23, 24, 1, 1), std::vector<uint8_t>{0});
        // Seven steps over six nodes, so the last two show the wrap from frame 5 to 0 and on to 1.
        // Each step waits 49 ms, when the old frame must still stand, then the one millisecond
        // that completes the 50.
        for (int step = 1; step <= 7; step++) {
            TestAdvanceClock(49);
            d->Tick();
            ASSERT_EQ(s.frame, (step - 1) % 6) << "not before its time, step " << step;
            TestAdvanceClock(1);
            d->Tick();
            int k = step % 6;
            ASSERT_EQ(s.frame, k) << step;
            RECT tile{32 * (k % 3), 32 * (k / 3), 32 * (k % 3) + 32, 32 * (k / 3) + 32};
            EXPECT_EQ(Window(24, 24, 32, 32), SheetPart(tile)) << step;
        }
        // The stage is given a pointer to a local sprite, so the sprite is taken off before it
        // goes out of scope. The director is dropped too, or its own blocks would upset the count
        // below.
        d->RemoveRenderer(&s);
        director.reset();
    }
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(TestLiveGlobalBlocks(), before);
}

TEST_F(RenderListTest, ASpriteImageReadsItsFramesAndItsScriptFromOneText) {
    mDirector* d = Stage(120, 80);
    mSpriteImage s;
    s.SetImage(new mImageRenderList());
    d->AddRenderer(&s); // on the stage already, with no frame yet
    EXPECT_EQ(s.interval, 0u);
    std::string text = "FILE " + bmp +
                       "\nTIME 50\nTILE 32,32\n"
                       "// the script: every step two frames on\n"
                       "LABEL 1\nADVANCEFRAME 2\nLOOP 1\nEND\n";
    mFile stream;
    stream.OpenMemory(text.data(), int32_t(text.size()));
    // One call fills both: the image gets its six tiles from the text and the sprite gets its
    // script.
    EXPECT_EQ(s.LoadScript(&stream), 1);
    stream.Close();
    ASSERT_TRUE(s.script);
    EXPECT_EQ(s.image->imageInfo->frames, 6);
    // The sprite joined the stage with an interval of 0, so loading has to bring in the new
    // frame's time and size as well.
    EXPECT_EQ(s.interval, 50u);
    EXPECT_EQ(s.bounds, (RECT{0, 0, 32, 32}));
    d->Tick();
    EXPECT_EQ(Window(0, 0, 32, 32), SheetPart({0, 0, 32, 32}));
    // The script moves two frames at each 50 ms step and wraps at six, so the odd frames are never
    // shown.
    for (int want : {2, 4, 0, 2}) {
        TestAdvanceClock(50);
        d->Tick();
        ASSERT_EQ(s.frame, want);
        RECT tile{32 * (want % 3), 32 * (want / 3), 32 * (want % 3) + 32, 32 * (want / 3) + 32};
        EXPECT_EQ(Window(0, 0, 32, 32), SheetPart(tile)) << want;
    }
    d->RemoveRenderer(&s);
    EXPECT_TRUE(TakeReports().empty());

    // A picture of another kind reads no render parameters from the text.
    mSpriteImage other;
    other.SetImage(Picture());
    stream.OpenMemory(text.data(), int32_t(text.size()));
    EXPECT_EQ(other.LoadScript(&stream), 1);
    stream.Close();
    // Still the animation's own twelve frames, not six tiles: the FILE, TIME and TILE lines were
    // passed over, and without a report.
    EXPECT_EQ(other.image->imageInfo->frames, 12);
    EXPECT_TRUE(TakeReports().empty());
}

} // namespace
