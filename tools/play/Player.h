// The player's stage: pictures as sprites on a black stage in a window of their own, each
// driven by its script when it has one, until a key or the window's close ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/windef.h"

class mDirector;
class mImageRenderList;
class mSpriteImage;

namespace play {

struct SpriteSource {
    std::string picture; // a picture file, or the render parameters when `render` is set
    std::string script;  // empty: the sprite steps through its frames
    bool render = false; // `picture` holds render parameters: the frames they cut
};

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Opens every picture (or reads its render parameters) and compiles every script; the
    // files that a script or render parameters name are looked for beside them. A script that
    // is the parameters' own file is read once, as LoadScript reads both. False when a picture
    // could not be read or made no frame, or a script gave a report or holds no instruction;
    // the engine's reports say why.
    bool Load(const std::vector<SpriteSource>& sources);
    // Opens the window (the stage at least width by height, and as large as the largest
    // picture), places the sprites and runs the frame loop until it ends; false when the
    // window or the stage could not be made.
    bool Run(int32_t width, int32_t height, const std::string& title);

    // Run in its steps: Show opens the window and puts the sprites on the stage (false as
    // Run), Hide takes them off and closes it. Between the two, stage() is the stage.
    bool Show(int32_t width, int32_t height, const std::string& title);
    void Hide();
    mDirector* stage() const { return stage_.get(); }

private:
    bool LoadScript(mSpriteImage* sprite, const std::string& path);
    bool ReadRenderParameters(mImageRenderList* image, const std::string& path);
    bool LoadRenderList(const SpriteSource& source);
    void PlaceSprites(int32_t width, int32_t height);
    void FrameLoop();

    std::vector<std::unique_ptr<mSpriteImage>> sprites_;
    std::unique_ptr<mDirector> stage_;
    HWND window_ = nullptr;
};

// The number of error reports the engine has given since the start.
int32_t ErrorReports();
// Reports go to stderr and to the message boxes.
void InstallReportSink();

} // namespace play
