#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "Bench/Common/BenchStandardOutput.h"
#include "Classes/TavixAppController.h"

// The player's controller as `tavix-player --headless` makes it, on the data folder the content
// builder writes and the software rasteriser, with the game's script images linked; launched, not yet
// started. An input replay, when given, puts it on the run loop's virtual clock; a rendering API (as
// --rendering-api names one) replaces the player settings' list.
inline std::unique_ptr<TavixAppController> LaunchHeadlessBenchPlayer(const std::string& inputFile = {}, int renderingAPI = 0)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    StandardOutputToError quiet;
    PlayerOptions options;
    options.dataFolder = TAVIX_PLAYER_DATA_DIR;
    options.headless = true;
    options.inputFile = inputFile;
    options.renderingAPI = renderingAPI;
    auto controller = std::make_unique<TavixAppController>(options);
    controller->DidFinishLaunching();
    return controller;
}

// Ends a controller the bench launched, its shutdown's announcements kept off the report.
inline void TerminateHeadlessBenchPlayer(TavixAppController& controller)
{
    StandardOutputToError quiet;
    controller.WillTerminate();
}
