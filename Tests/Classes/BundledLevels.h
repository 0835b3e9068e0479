#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSource.h"

// A level source of Content/Levels by its index, framed as the build frames it: its camera is the
// scene's, and the solver's pixels are the player's.
inline LevelSource::Level BundledLevel(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "/level-%02d.json", index);
    LevelSource::Level level;
    LevelSource::Error error;
    EXPECT_TRUE(LevelSource::ReadFile(std::string(TAVIX_LEVELS_DIR) + name, level, error)) << error.Message();
    LevelFraming::SolveFramed(level);
    return level;
}

// The build's generated scenes with one level's scene and assets at build index 2, where the start
// scene goes: the player opens that level first.
inline std::filesystem::path GeneratedLevelFirst(const std::filesystem::path& scratch, int level)
{
    namespace fs = std::filesystem;
    const fs::path generated = scratch / "Generated";
    fs::copy(fs::path(TAVIX_BUILT_DATA).parent_path() / "Levels", generated, fs::copy_options::recursive);
    const int build = LevelScene::kFirstLevelScene + level;
    const std::string from = LevelScene::AssetsStem(build);
    const std::string to = LevelScene::AssetsStem(LevelScene::kFirstLevelScene);
    std::string moved = ScenePlayHarness::ReadText(generated / (LevelScene::SceneStem(build) + ".json"));
    for (size_t at = moved.find(from); at != std::string::npos; at = moved.find(from, at))
        moved.replace(at, from.size(), to);
    std::ofstream(generated / (LevelScene::SceneStem(LevelScene::kFirstLevelScene) + ".json"), std::ios::trunc) << moved;
    fs::copy_file(generated / (from + ".json"), generated / (to + ".json"), fs::copy_options::overwrite_existing);
    return generated;
}
