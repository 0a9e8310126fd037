// A stage of the engine with each global allocation failing in turn: a director on a window
// with sprites showing a FLIC drawn through a colour translation, a deep BMP and a deep PCX, one
// of them running a script that plays a sound, ticked for a while and taken apart. Every run ends
// without a crash, tells only of memory and gives back every block.
#include "engine/mDirector.h"
#include "engine/mSpriteImage.h"
#include "media/mImageBMP.h"
#include "media/mImageFlic.h"
#include "media/mImagePCX.h"
#include "platform/user.h"
#include "tests/robustness/AllocationSweep.h"
#include "tests/support/PlatformTest.h"
#include "writers/FlicFixtures.h"
#include "writers/PictureFixtures.h"
#include "writers/WavFixtures.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

class StageSweepTest : public PlatformTest {
protected:
    TempDir dir;

    void SetUp() override {
        PlatformTest::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "StageSweepWindow";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    static void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
};

TEST_F(StageSweepTest, SpritesOfEveryKindOnAStage) {
    std::vector<flc::Picture> frames = flicfix::MakeAnimation(24, 16, 5, false);
    const std::string flic =
        dir.Write("moving.flc", flc::WriteAnimation(flc::Kind::Flc, 24, 16, 60, frames));
    const std::string bmp = dir.Write("deep.bmp", picfix::MakeBmp(19, 11, 24).Bytes());
    const std::string pcx = dir.Write("deep.pcx", picfix::MakePcx(17, 9, 8, 3).Bytes());
    wavfix::Wav w;
    w.dataBytes = 3000;
    const std::string wav = dir.Write("beep.wav", wavfix::Make(w));
    const std::string script =
        dir.Write("beep.txt", "WAVEFILE " + wav + "\nSOUND 0\nMOVE 2,1\nENDCYCLE\n");
    HWND window = CreateWindowExA(0, "StageSweepWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    sweep::Result r = sweep::Run([&](int failing) {
        TestClearWaveWrites();
        int32_t loaded = 0;
        {
            mDirector stage(window, 50);
            std::vector<std::unique_ptr<mSpriteImage>> sprites;
            auto add = [&](mImageBitmap* image, const std::string& path, int32_t x, int32_t y) {
                auto sprite = std::make_unique<mSpriteImage>();
                image->OpenFile(path.c_str(), 0);
                sprite->SetImage(image);
                sprite->SetPosition(x, y, int32_t(sprites.size()) + 1);
                stage.AddRenderer(sprite.get());
                sprites.push_back(std::move(sprite));
            };
            auto* moving = new mImageFlic;
            moving->EnableRemap(1);
            add(moving, flic, 5, 5);
            add(new mImageBMP, bmp, 60, 20);
            add(new mImagePCX, pcx, 90, 70);
            mFile stream;
            if (stream.OpenFile(script.c_str(), 0) == 1) {
                loaded = sprites[2]->LoadScript(&stream);
                stream.Close();
            }
            for (int tick = 0; tick < 8; tick++) {
                TestAdvanceClock(60);
                if (sprites[2]->script) sprites[2]->RunScript();
                stage.Tick();
                TestPlayWaveBuffer();
                Pump();
            }
            for (auto& sprite : sprites) stage.RemoveRenderer(sprite.get());
            for (auto& sprite : sprites) {
                // Each reader's stream is closed by its owner before the reader goes.
                if (auto* flicImage = dynamic_cast<mImageFlic*>(sprite->image))
                    flicImage->Close();
                else if (sprite->image && sprite->image->info->isOpen)
                    sprite->image->mFile::Close();
                sprite->SetImage(nullptr);
            }
        }
        EXPECT_EQ(TestQueuedWaveBuffers(), 0u);
        // BMP and PCX readers answer every MatchPalette, which joining a stage brings, so.
        std::vector<std::string> reports;
        for (const std::string& report : TakeReports())
            if (report != "mImageBMP|Not implemented" && report != "mImagePCX|Not implemented")
                reports.push_back(report);
        if (failing == 0) {
            EXPECT_EQ(loaded, 1);
            EXPECT_FALSE(TestWaveWrites().empty());
            EXPECT_EQ(reports, std::vector<std::string>{});
        }
        sweep::ExpectReportsAmong(reports,
                                  {"mBitmap|Out of memory", "mImageFlic|Out of memory*",
                                   "mImageBMP|Out of memory", "mImagePCX|Out of memory",
                                   "mAudioWAV|Out of memory*", "mFile|Out of memory*",
                                   // A script sound whose file could not be opened is named again.
                                   "mSprite|File open error*"});
    });
    std::printf("[ sweep    ] stage of sprites: %d allocations, %d runs\n", r.allocations, r.runs);
}

} // namespace
