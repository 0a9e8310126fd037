#include "tools/play/Player.h"

#include "base/mFile.h"
#include "base/mObject.h"
#include "engine/ImageFactory.h"
#include "engine/mDirector.h"
#include "engine/mImageRenderList.h"
#include "engine/mSpriteImage.h"
#include "media/mImageAVI.h"
#include "media/mImageFlic.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "tools/common/OpenFailure.h"
#include "tools/common/ReadInFolder.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace play {
namespace {

constexpr const char* kWindowClass = "PyxlePlayStage";
constexpr DWORD kTickMs = 10; // the director's timers are looked at this often
constexpr int32_t kDirtyCapacity = 200;

int32_t gErrorReports = 0;
ReportSink gShowBox = nullptr;
bool gEnded = false;

int32_t PrintAndShow(int32_t severity, const char* caption, const char* text) {
    std::fprintf(stderr, "pyxle-play: %s: %s\n", caption, text);
    if (severity == kSeverityError) gErrorReports++;
    return gShowBox ? gShowBox(severity, caption, text) : IDOK;
}

LRESULT CALLBACK StageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        gEnded = true;
        return 0;
    case WM_CLOSE:
        gEnded = true;
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The picture in the file, read and ready at its first frame; null when the reader refused
// it (it has said why).
mImageBitmap* OpenPicture(const std::string& path) {
    mImageBitmap* image = CreateImageForFile(path.c_str());
    if (!image) return nullptr;
    int32_t before = gErrorReports;
    bool opened = image->OpenFile(path.c_str(), 0) == 1 && image->Open() == 1;
    if (!opened || image->imageInfo->frames < 1) {
        if (gErrorReports == before)
            std::fprintf(stderr, "pyxle-play: %s: %s\n", path.c_str(),
                         opened ? "it holds no frame" : WhyNotOpened(image).c_str());
        if (image->info->isOpen) image->mFile::Close();
        delete image;
        return nullptr;
    }
    return image;
}

// Whether the picture's reader draws remapped and transparent: the animation readers do, the
// still-picture readers report that they do not.
bool TakesDrawingOptions(mImageBitmap* image) {
    return dynamic_cast<mImageFlic*>(image) || dynamic_cast<mImageAVI*>(image);
}

// A sprite of the player. A still picture's reader cannot match its colours to a changed
// stage palette and reports so each time it is asked; it is not asked.
class PlayerSprite : public mSpriteImage {
public:
    void OnPaletteChange() override {
        if (image && TakesDrawingOptions(image)) mSpriteImage::OnPaletteChange();
    }
};

} // namespace

int32_t ErrorReports() {
    return gErrorReports;
}

void InstallReportSink() {
    gShowBox = SetReportSink(PrintAndShow);
}

Player::Player() = default;

Player::~Player() {
    for (auto& sprite : sprites_) {
        if (stage_ && sprite->stage) stage_->RemoveRenderer(sprite.get());
        // The BMP and PCX readers leave their stream to their owner to close.
        mImageBitmap* image = sprite->image;
        if (image && image->info->isOpen) image->mFile::Close();
    }
    sprites_.clear();
    stage_.reset();
}

bool Player::LoadScript(mSpriteImage* sprite, const std::string& path) {
    // Sound files named by the script are found beside it: the compiler opens them while
    // the current folder is the script's.
    int32_t before = gErrorReports;
    int32_t compiled = 0;
    if (!ReadInFolderOf("pyxle-play", path,
                        [&](mFile& stream) { compiled = sprite->LoadScript(&stream); }))
        return false;
    if (compiled != 1 && gErrorReports == before)
        std::fprintf(stderr, "pyxle-play: %s: the script holds no instruction\n", path.c_str());
    return compiled == 1 && gErrorReports == before;
}

bool Player::ReadRenderParameters(mImageRenderList* image, const std::string& path) {
    int32_t before = gErrorReports;
    int32_t read = 0;
    if (!ReadInFolderOf("pyxle-play", path,
                        [&](mFile& stream) { read = image->ReadRenderParameters(&stream); }))
        return false;
    return read == 1 && gErrorReports == before;
}

bool Player::Load(const std::vector<SpriteSource>& sources) {
    bool ok = true;
    for (const SpriteSource& source : sources) {
        if (source.render) {
            if (!LoadRenderList(source)) ok = false;
            continue;
        }
        mImageBitmap* image = OpenPicture(source.picture);
        if (!image) {
            ok = false;
            continue;
        }
        std::unique_ptr<mSpriteImage> sprite = std::make_unique<PlayerSprite>();
        sprite->SetImage(image);
        if (TakesDrawingOptions(image)) {
            image->EnableRemap(0);
            image->EnableTransparency(1);
        }
        if (!source.script.empty() && !LoadScript(sprite.get(), source.script)) ok = false;
        // A movie's sound track plays along as its frames are read; other pictures have none.
        image->Play(0, 0);
        sprites_.push_back(std::move(sprite));
    }
    return ok;
}

bool Player::LoadRenderList(const SpriteSource& source) {
    auto* image = new (std::nothrow) mImageRenderList;
    if (!image) return false;
    // The flags reach the node bitmaps as the nodes are made. The frames are translated to the
    // stage's colours: handed over, their colours would lose the stage's static entries, and
    // each sheet of several would repaint the others.
    image->EnableRemap(1);
    image->EnableTransparency(1);
    auto sprite = std::make_unique<mSpriteImage>();
    bool ok = true;
    if (source.script == source.picture) {
        // One file: LoadScript compiles the script, then the picture reads its frames.
        sprite->SetImage(image);
        ok = LoadScript(sprite.get(), source.script);
    } else {
        ok = ReadRenderParameters(image, source.picture);
        sprite->SetImage(image);
        if (ok && !source.script.empty()) ok = LoadScript(sprite.get(), source.script);
    }
    if (image->imageInfo->frames < 1) {
        std::fprintf(stderr, "pyxle-play: %s: the render parameters make no frame\n",
                     source.picture.c_str());
        return false;
    }
    sprites_.push_back(std::move(sprite));
    return ok;
}

void Player::PlaceSprites(int32_t width, int32_t height) {
    // Side by side across the middle of the stage, top-left corners at (x, y), which is
    // where POSX and POSY put them too.
    const int32_t n = int32_t(sprites_.size());
    for (int32_t i = 0; i < n; i++) {
        mSpriteImage* sprite = sprites_[i].get();
        const FrameInfo* f = sprite->image->frameInfo;
        int32_t x = int32_t(int64_t(width) * (i + 1) / (n + 1)) - f->width / 2;
        int32_t y = (height - f->height) / 2;
        sprite->SetPosition(std::max(x, 0), std::max(y, 0), i + 1);
    }
}

bool Player::Run(int32_t width, int32_t height, const std::string& title) {
    if (!Show(width, height, title)) return false;
    FrameLoop();
    Hide();
    return true;
}

bool Player::Show(int32_t width, int32_t height, const std::string& title) {
    for (auto& sprite : sprites_) {
        const mImageBitmap* image = sprite->image;
        width = std::max({width, image->frameInfo->width, image->imageInfo->imageWidth});
        height = std::max({height, image->frameInfo->height, image->imageInfo->imageHeight});
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = StageProc;
    wc.lpszClassName = kWindowClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    int32_t left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    int32_t top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    window_ = CreateWindowExA(0, kWindowClass, title.c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, left, top,
                              width, height, nullptr, nullptr, nullptr, nullptr);
    if (!window_) {
        std::fprintf(stderr, "pyxle-play: the window could not be made\n");
        return false;
    }
    stage_.reset(new (std::nothrow) mDirector(window_, kDirtyCapacity));
    if (!stage_ || !stage_->info->memoryDC) {
        std::fprintf(stderr, "pyxle-play: the stage could not be made\n");
        stage_.reset();
        DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    PlaceSprites(width, height);
    for (auto& sprite : sprites_) stage_->AddRenderer(sprite.get());
    return true;
}

void Player::Hide() {
    if (!stage_) return;
    for (auto& sprite : sprites_) stage_->RemoveRenderer(sprite.get());
    stage_.reset();
    DestroyWindow(window_);
    window_ = nullptr;
}

void Player::FrameLoop() {
    gEnded = false;
    while (!gEnded) {
        DWORD start = GetTickCount();
        stage_->Tick();
        // Every window of the thread: the sounds' hidden windows have their messages too.
        while (!gEnded && DWORD(GetTickCount() - start) < kTickMs) {
            MSG msg;
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
            if (msg.message == WM_QUIT) {
                gEnded = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

} // namespace play
