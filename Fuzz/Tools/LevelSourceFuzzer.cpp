// The level tool's source reader over any bytes: a level or an error that names a key and a reason,
// never a crash or a hang. A level the reader takes is solved with a small state limit, so the
// solver meets whatever the reader lets through.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"

namespace
{
constexpr size_t kFuzzStateLimit = 2000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    LevelSource::Level level;
    LevelSource::Error error;
    if (!LevelSource::Read(text, "fuzz.json", level, error))
    {
        if (error.key.empty() || error.reason.empty())
            std::abort();
        return 0;
    }
    const LevelSolver::Result result = LevelSolver::Solve(level, kFuzzStateLimit);
    if (result.states > kFuzzStateLimit || (result.status == LevelSolver::Status::Solvable && result.solution.empty()))
        std::abort();
    return 0;
}
