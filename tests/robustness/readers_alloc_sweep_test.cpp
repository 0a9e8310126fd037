// Every picture reader opened and played with each of its global allocations failing in turn:
// the stream's buffer, the target, the frame bitmap, palettes and tables. A run either shows
// what the run without failure showed, or tells the user "Out of memory"; it never crashes and
// leaves no block behind.
#include "media/mImageAVI.h"
#include "media/mImageBMP.h"
#include "media/mImageFlic.h"
#include "media/mImagePCX.h"
#include "saver/resources.h"
#include "tests/robustness/AllocationSweep.h"
#include "tests/support/PlatformTest.h"
#include "writers/AviWriter.h"
#include "writers/FlicFixtures.h"
#include "writers/PictureFixtures.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a run showed: the results of Open and of every Draw, the target's pixels after each
// Draw, and the reports.
struct Shown {
    int32_t open = 0;
    std::vector<int32_t> draws;
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<std::string> reports;
    bool operator==(const Shown&) const = default;
};

std::vector<uint8_t> Pixels(const mBitmap& bitmap) {
    const BitmapInfo& b = *bitmap.info;
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < b.height; y++)
        for (int32_t x = 0; x < b.width; x++) out.push_back(b.topRow[y * b.rowStep + x]);
    return out;
}

struct Picture {
    const char* name;
    std::function<mImageBitmap*()> make;
    std::vector<uint8_t> bytes;
    bool inMemory = false;
    bool remap = false; // drawn through a translation towards the target's own colours
    std::vector<std::string> reports;
};

class ReaderSweepTest : public PlatformTest {
protected:
    TempDir dir;

    // Opens the picture on a stage-like target, plays every frame and one more, seeks to each
    // frame and draws it again, then closes everything.
    Shown Play(const Picture& p, const std::string& path) {
        Shown s;
        {
            mBitmap target;
            target.Create(64, -48, 8);
            if (p.remap) {
                RGBQUAD grey[256];
                for (int i = 0; i < 256; i++) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
                target.SetColors(grey, 0, 256);
            }
            std::unique_ptr<mImageBitmap> image(p.make());
            if (p.inMemory)
                image->OpenMemory(p.bytes.data(), int32_t(p.bytes.size()));
            else
                image->OpenFile(path.c_str(), 0);
            if (p.remap) image->EnableRemap(1);
            s.open = image->Open();
            image->SetTarget(&target);
            image->SetAutoAdvance(1);
            const int32_t frames = image->imageInfo->frames;
            for (int32_t k = 0; k <= frames && k < 20; k++) {
                if (p.remap) image->MatchPalette();
                s.draws.push_back(image->Draw(-3, 2, nullptr));
                s.pixels.push_back(Pixels(target));
            }
            // A seek far ahead, then every frame again, each reached by a seek.
            image->SeekFrame(frames - 1, 0);
            s.draws.push_back(image->Draw(0, 0, nullptr));
            s.pixels.push_back(Pixels(target));
            for (int32_t k = 0; k < frames && k < 20; k++) {
                image->SeekFrame(k, 0);
                s.draws.push_back(image->Draw(0, 0, nullptr));
                s.pixels.push_back(Pixels(target));
            }
            image->SetTarget(nullptr);
            image->Close();
        }
        s.reports = TakeReports();
        return s;
    }

    void Sweep(const Picture& p) {
        SCOPED_TRACE(p.name);
        const std::string path = dir.Write(p.name, p.bytes);
        Shown reference;
        sweep::Result result = sweep::Run([&](int failing) {
            Shown s = Play(p, path);
            if (failing == 0) {
                reference = s;
                EXPECT_EQ(s.open, 1);
                EXPECT_EQ(s.reports, std::vector<std::string>{});
                return;
            }
            // Either the failure changed nothing, or it was told, and told right.
            if (s.reports.empty()) {
                EXPECT_TRUE(s == reference);
            }
            ExpectReportsAmongFor(p, s.reports, path);
        });
        std::printf("[ sweep    ] %s: %d allocations, %d runs\n", p.name, result.allocations,
                    result.runs);
    }

    static void ExpectReportsAmongFor(const Picture& p, const std::vector<std::string>& reports,
                                      const std::string& path) {
        // A report ending in ":@" names the stream: the file's name, none for memory.
        std::vector<std::string> allowed;
        for (std::string a : p.reports) {
            if (a.size() > 2 && a.compare(a.size() - 2, 2, ":@") == 0)
                a = a.substr(0, a.size() - 2) + (p.inMemory ? "" : ":" + path.substr(0, 40));
            allowed.push_back(a);
        }
        allowed.push_back("mBitmap|Out of memory");
        allowed.push_back("mFile|Out of memory:" + path.substr(0, 40));
        sweep::ExpectReportsAmong(reports, allowed);
    }
};

std::vector<uint8_t> SaverFlic(int id) {
    RegisterSaverResources();
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), "FLIC");
    if (!res) return {};
    auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, res)));
    return std::vector<uint8_t>(bytes, bytes + SizeofResource(module, res));
}

// The bytes without their last `n`: a memory stream read to its end through a copy of its own.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(bytes.size() - n);
    return bytes;
}

mImageBitmap* NewFlic() {
    return new mImageFlic;
}

TEST_F(ReaderSweepTest, Flic) {
    const std::vector<std::string> flic = {"mImageFlic|Out of memory"};
    std::vector<flc::Picture> frames = flicfix::MakeAnimation(20, 14, 6, false);
    std::vector<flc::Picture> fliFrames = flicfix::MakeAnimation(20, 14, 6, true);
    for (const Picture& p : std::vector<Picture>{
             {"flc.flc", NewFlic, flc::WriteAnimation(flc::Kind::Flc, 20, 14, 60, frames), false,
              false, flic},
             {"fli.fli", NewFlic, flc::WriteAnimation(flc::Kind::Fli, 20, 14, 5, fliFrames), false,
              false, flic},
             {"remap.flc", NewFlic, flc::WriteAnimation(flc::Kind::Flc, 20, 14, 60, frames), false,
              true, flic},
             {"cut.flc",
              NewFlic,
              Cut(flc::WriteAnimation(flc::Kind::Flc, 20, 14, 60, frames), 7),
              true,
              false,
              {"mImageFlic|Out of memory", "mFile|Out of memory"}},
             {"saver-116.flc", NewFlic, SaverFlic(116), true, false, flic},
             {"saver-118.flc", NewFlic, SaverFlic(118), false, false, flic},
             {"saver-122.flc", NewFlic, SaverFlic(122), true, false, flic},
             {"saver-124.flc", NewFlic, SaverFlic(124), false, false, flic},
         })
        Sweep(p);
}

TEST_F(ReaderSweepTest, Bmp) {
    auto make = [] { return static_cast<mImageBitmap*>(new mImageBMP); };
    for (const Picture& p : std::vector<Picture>{
             {"eight.bmp",
              make,
              picfix::MakeBmp(21, 9, 8).Bytes(),
              false,
              false,
              {"mImageBMP|Out of memory"}},
             {"four.bmp",
              make,
              picfix::MakeBmp(13, 7, 4).Bytes(),
              true,
              false,
              {"mImageBMP|Out of memory"}},
             {"deep.bmp",
              make,
              picfix::MakeBmp(11, 6, 24).Bytes(),
              false,
              false,
              {"mImageBMP|Out of memory"}},
             // The run-length row buffer and the masked rows' buffers.
             {"runs8.bmp",
              make,
              picfix::MakeRunLengthBmp(23, 9, 8).Bytes(),
              false,
              false,
              {"mImageBMP|Out of memory"}},
             {"runs4.bmp",
              make,
              picfix::MakeRunLengthBmp(23, 9, 4).Bytes(),
              true,
              false,
              {"mImageBMP|Out of memory"}},
             {"masked.bmp",
              make,
              picfix::MakeMaskedBmp(11, 6, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                    bmp::kV5HeaderSize)
                  .Bytes(),
              false,
              false,
              {"mImageBMP|Out of memory"}},
         })
        Sweep(p);
}

TEST_F(ReaderSweepTest, PcxAndDcx) {
    auto pcx = [] { return static_cast<mImageBitmap*>(new mImagePCX); };
    auto dcx = [] { return static_cast<mImageBitmap*>(new mImageDCX); };
    const std::vector<uint8_t> page = picfix::MakePcx(17, 8, 8, 1).Bytes();
    const std::vector<uint8_t> deep = picfix::MakePcx(9, 5, 8, 3).Bytes();
    const std::vector<uint8_t> sixteen = picfix::MakePcx(10, 4, 1, 4).Bytes();
    for (const Picture& p : std::vector<Picture>{
             {"eight.pcx", pcx, page, false, false, {"mImagePCX|Out of memory"}},
             {"deep.pcx", pcx, deep, true, false, {"mImagePCX|Out of memory"}},
             {"pages.dcx",
              dcx,
              picfix::DcxBytes({page, deep, sixteen}),
              false,
              false,
              {"mImagePCX|Out of memory"}},
         })
        Sweep(p);
}

TEST_F(ReaderSweepTest, Avi) {
    auto avi = [] { return static_cast<mImageBitmap*>(new mImageAVI); };
    std::vector<rle8::Picture> bars;
    for (int k = 0; k < 6; k++) bars.push_back(avifix::MovingBar(12, 5, k));
    avifix::Movie plain = avifix::RunLengthMovie(bars, 3);
    // Long enough for a seek far ahead to go through the index to a key frame.
    std::vector<rle8::Picture> many;
    for (int k = 0; k < 16; k++) many.push_back(avifix::MovingBar(12, 5, k));
    avifix::Movie indexed = avifix::RunLengthMovie(many, 4);
    avifix::Movie buffered = plain;
    buffered.streams[0].suggestedBufferSize = 64;
    buffered.recordLists = true;
    // Uncompressed deep video: frame buffers of the padded deep rows, grown from a small
    // suggested size, reduced to the frame's colours.
    std::vector<avifix::DeepPicture> ramps;
    for (int k = 0; k < 5; k++) ramps.push_back(avifix::ColorRamp(11, 6, k));
    avifix::Movie deep = avifix::DeepMovie(ramps, avifix::DeepLayout::Bgr24, false);
    deep.streams[0].suggestedBufferSize = 40;
    avifix::Movie topDown = avifix::DeepMovie(ramps, avifix::DeepLayout::Rgb555, true);
    for (const Picture& p : std::vector<Picture>{
             {"plain.avi", avi, avifix::Make(plain), false, false, {"mImageAVI|Out of memory:@"}},
             {"indexed.avi",
              avi,
              avifix::Make(indexed),
              false,
              false,
              {"mImageAVI|Out of memory:@"}},
             {"buffered.avi",
              avi,
              avifix::Make(buffered),
              true,
              false,
              {"mImageAVI|Out of memory:@"}},
             {"deep.avi", avi, avifix::Make(deep), false, false, {"mImageAVI|Out of memory:@"}},
             {"deep-top-down.avi",
              avi,
              avifix::Make(topDown),
              true,
              false,
              {"mImageAVI|Out of memory:@"}},
             {"deep-remap.avi",
              avi,
              avifix::Make(deep),
              false,
              true,
              {"mImageAVI|Out of memory:@", "mBitmap|Out of memory"}},
         })
        Sweep(p);
}

} // namespace
