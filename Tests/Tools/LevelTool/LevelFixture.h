#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSolver.h"

// Hand-worked fixture levels, seen from the chapters' camera at (3, 8, -6): tops (+y), +x and -z
// sides face it.
namespace LevelFixture
{
// The column (0, 0, 0), (0, 1, 0), (0, 2, 0) stands in the three slices through the origin, the only
// ones listed, so only its tiles carry handles and only those slices turn.
constexpr const char* kColumn = R"({"at": [0, 0, 0]}, {"at": [0, 1, 0]}, {"at": [0, 2, 0]})";
constexpr const char* kOriginSlices = R"("slices": [{"axis": "x", "at": 0}, {"axis": "y", "at": 0}, {"axis": "z", "at": 0}])";

// The source of a fixture level: the body's keys with level 0, the chapters' camera and a par of 1.
inline std::string Text(const std::string& body, int cameraSize = 5)
{
    return "{\"level\": 0, " + body + R"(, "camera": {"position": [3, 8, -6], "size": )" + std::to_string(cameraSize) + R"(}, "par": 1})";
}

inline LevelSource::Level Level(const std::string& body, int cameraSize = 5)
{
    LevelSource::Level level;
    LevelSource::Error error;
    EXPECT_TRUE(LevelSource::Read(Text(body, cameraSize), "fixture.json", level, error)) << error.Message();
    return level;
}

inline std::vector<std::string> Steps(const LevelSolver::Result& result)
{
    std::vector<std::string> steps;
    for (const LevelSolver::Step& step : result.solution)
        steps.push_back(LevelSolver::StepText(step));
    return steps;
}

// One row of a rule's table: the case, the fewest moves (0 when there is no solution) and the
// solution, or the status and reason the solver gives instead.
struct Case
{
    const char* name;
    std::string body;
    LevelSolver::Status status;
    int moves;
    std::vector<std::string> solution;
    std::string reason;
};

// The tables' boards reach further from the origin than the screen shows at the chapters' size.
constexpr int kTableCameraSize = 8;

inline void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const LevelSolver::Result r = LevelSolver::Solve(Level(c.body, kTableCameraSize));
    ASSERT_EQ(r.status, c.status) << LevelSolver::StatusName(r.status) << " " << r.reason;
    EXPECT_EQ(r.moves, c.moves);
    EXPECT_EQ(Steps(r), c.solution);
    EXPECT_EQ(r.reason, c.reason);
}
} // namespace LevelFixture
