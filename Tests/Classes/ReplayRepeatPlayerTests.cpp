// The bundled demonstration played again and again, two players at a time so that each run shares
// the machine with another: a replay's frames are those of its file alone, byte for byte, in every
// run and every threading mode (label "slow": some two hundred player runs).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kRunsPerMode = 30;
// Frames of the demonstration: the level fading out, the menu released into its intro, the menu's
// first auto-advance, and its stars at rest after the swipe back.
constexpr std::array<int, 4> kNamedFrames = {185, 200, 260, 370};
constexpr int kPlayersAtOnce = 2;

struct Mode
{
    const char* name;
    std::vector<std::string> options;
};

// A data folder of the build's own for each player.
class DemonstrationRun
{
public:
    DemonstrationRun() { fs::copy(TAVIX_BUILT_DATA, m_Harness.Scratch() / "Data", fs::copy_options::recursive); }

    // The demonstration shot at `frame`: the PNG's bytes (empty when the run failed, with the reason
    // added to the test).
    std::string ShotOf(const Mode& mode, int frame)
    {
        std::vector<std::string> options = {"--demo"};
        options.insert(options.end(), mode.options.begin(), mode.options.end());
        const ScenePlayHarness::Play play = m_Harness.RunWithOptions(options, frame);
        const std::string png = ScenePlayHarness::ReadText(m_Harness.Scratch() / "frame.png");
        if (play.status != 0 || png.empty())
            ADD_FAILURE() << mode.name << " at frame " << frame << ": " << play.log;
        return png;
    }

private:
    ScenePlayHarness m_Harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

TEST(ReplayRepeatPlayer, TheDemonstrationGivesTheSameFramesInEveryRunAndMode)
{
    const Mode modes[] = {
        {"gles", {}},
        {"metal-mt", {"--rendering-api", "metal", "-force-gfx-mt"}},
        {"metal-st", {"--rendering-api", "metal", "-force-gfx-st"}},
        {"metal-direct", {"--rendering-api", "metal", "-force-gfx-direct"}},
    };
    // The demonstration keeps preferences of its own: one home serves every run.
    ScenePlayHarness homeHolder(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    ScopedHome home(homeHolder.Scratch());
    std::array<DemonstrationRun, kPlayersAtOnce> players;
    std::map<int, std::string> metalFrames; // named frame -> the first Metal run's bytes
    for (const Mode& mode : modes)
    {
        SCOPED_TRACE(mode.name);
        std::map<int, std::string> first;
        int differing = 0;
        for (int run = 0; run < kRunsPerMode; run += kPlayersAtOnce)
        {
            std::array<std::string, kPlayersAtOnce> shots;
            std::array<int, kPlayersAtOnce> frames{};
            std::vector<std::thread> running;
            for (int p = 0; p < kPlayersAtOnce; ++p)
            {
                frames[p] = kNamedFrames[(run + p) % kNamedFrames.size()];
                running.emplace_back([&, p] { shots[p] = players[p].ShotOf(mode, frames[p]); });
            }
            for (std::thread& player : running)
                player.join();
            for (int p = 0; p < kPlayersAtOnce; ++p)
            {
                if (shots[p].empty())
                    continue;
                const auto [known, added] = first.emplace(frames[p], shots[p]);
                if (!added && known->second != shots[p])
                {
                    ++differing;
                    ADD_FAILURE() << "run " << run + p << " differs at frame " << frames[p];
                }
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(first.size(), kNamedFrames.size());
        if (mode.options.empty())
            continue;
        // The Metal device draws the same bytes whichever way its client runs it.
        for (const auto& [frame, bytes] : first)
        {
            const auto [known, added] = metalFrames.emplace(frame, bytes);
            EXPECT_TRUE(added || known->second == bytes) << "frame " << frame << " differs from " << modes[1].name;
        }
    }
}
