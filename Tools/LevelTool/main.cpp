// The level tool: solves the level sources and generates the game's scene sources from them.
//   tavix-levels check LEVELS [--limit N]
//   tavix-levels build LEVELS --content-data DIR --out DIR [--limit N]
//   tavix-levels replay LEVEL --start-frame N [--out FILE] [--limit N]
//   tavix-levels layout LEVELS   (rewrites every level source in the layout check asks for)
//   tavix-levels --help
// Exit status 1 on any level that fails, with the file, the key or the numbers and the reason; 2 on a
// command line it does not take, with what is wrong and the usage.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Tools/Common/ToolArguments.h"
#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelLayout.h"
#include "Tools/LevelTool/LevelReplay.h"

namespace
{
constexpr const char* kUsage = "usage: tavix-levels check LEVELS [--limit N]\n"
                               "       tavix-levels build LEVELS --content-data DIR --out DIR [--limit N]\n"
                               "       tavix-levels replay LEVEL --start-frame N [--out FILE] [--limit N]\n"
                               "       tavix-levels layout LEVELS\n"
                               "       tavix-levels --help\n";
constexpr int kWrongArguments = 2;

// Returns the exit status, so that main can report the problem and end in one statement.
int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "tavix-levels: %s\n%s", problem.c_str(), kUsage);
    return kWrongArguments;
}

// One row of the table ArgumentProblem checks a command line against. A required option has to be
// listed among the options too, or it would be refused as unknown before anyone asks whether it is
// there.
struct CommandOptions
{
    const char* command;
    std::vector<std::string_view> options; // each takes a value
    std::vector<std::string_view> required;
};

// A command needs its row here to be accepted at all, and its own branch in main: whatever is not
// check, replay or layout there runs on into the build.
const CommandOptions kCommands[] = {
    {"check", {"--limit"}, {}},
    {"build", {"--content-data", "--out", "--limit"}, {"--content-data", "--out"}},
    {"replay", {"--start-frame", "--out", "--limit"}, {"--start-frame"}},
    {"layout", {}, {}},
};

// A whole decimal number of at least `least`, nothing after it.
bool IsCount(const char* text, long long least)
{
    // strtoll leaves end at the start when it finds no digits, as for "", and at the first
    // character it cannot use, as at the x of "12x"; both are refused. It sets errno on overflow
    // but does not reset it on success, hence the zero beforehand.
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && number >= least;
}

// What is wrong with the command line; empty when the tool takes it.
std::string ArgumentProblem(int argc, char** argv)
{
    if (argc < 2)
        return "no command given";
    const CommandOptions* command = nullptr;
    // Comparing through string_view compares the characters; two char pointers would compare
    // addresses.
    for (const CommandOptions& c : kCommands)
        command = std::string_view(argv[1]) == c.command ? &c : command;
    if (command == nullptr)
        return std::string("unknown command \"") + argv[1] + "\"";
    // Without the second test, "build --out DIR" would take "--out" for the levels folder and then
    // complain about DIR.
    if (argc < 3 || std::string_view(argv[2]).starts_with("--"))
        return std::string(argv[1]) + " needs the levels folder (or, to replay, the level file) first";
    // Options and values come in pairs after the folder: names at 3, 5, 7, their values at 4, 6,
    // 8. A command with no options, such as layout, therefore refuses the first extra argument.
    for (int i = 3; i < argc; i += 2)
    {
        const std::string_view option = argv[i];
        if (std::find(command->options.begin(), command->options.end(), option) == command->options.end())
            return std::string(argv[1]) + " takes no \"" + argv[i] + "\"";
        if (i + 1 >= argc)
            return std::string(argv[i]) + " is missing its value";
        // Numbers are checked here once, so main and Replay convert them later without looking for
        // errors.
        if (option == "--limit" && !IsCount(argv[i + 1], 1))
            return std::string("--limit takes a number of states of 1 or more, not \"") + argv[i + 1] + "\"";
        if (option == "--start-frame" && !IsCount(argv[i + 1], 0))
            return std::string("--start-frame takes a frame number, not \"") + argv[i + 1] + "\"";
    }
    // Passing this loop is what lets Replay and the build use the values of their required options
    // without a null check.
    for (std::string_view required : command->required)
    {
        if (ToolArguments::Value(argc, argv, std::string(required).c_str()) == nullptr)
            return std::string(argv[1]) + " needs " + std::string(required);
    }
    return {};
}

// Both arguments have to describe the same level; main pairs them by their index in the solved and
// the rated list.
void Print(const LevelBuild::Solved& s, const LevelDifficulty::Rated& rated)
{
    const LevelSolver::Result& r = s.result;
    std::string mechanics;
    for (const std::string& m : r.mechanicsUsed)
        mechanics += (mechanics.empty() ? "" : ", ") + m;
    std::printf("%s: level %d par %d: %s, %d moves, %d turns, uses %s; %zu states, %zu bytes\n", s.level.file.c_str(), s.level.index,
                s.level.par, LevelSolver::StatusName(r.status), r.moves, r.turns, mechanics.empty() ? "walking" : mechanics.c_str(), r.states,
                r.tableBytes);
    if (const int counted = LevelBuild::CountedPar(r); counted != r.moves)
        std::printf("  the move display counts %d of them, since the move limit's reload: the par its stars are rated by\n", counted);
    const LevelSource::Level& l = s.level;
    std::printf("  framed: looking at (%.3f, %.3f, %.3f), size %.2f\n", l.cameraTarget[0], l.cameraTarget[1], l.cameraTarget[2], l.cameraSize);
    std::printf("  start %016llx: %s\n", static_cast<unsigned long long>(LevelDifficulty::Digest(rated.canonical)), rated.canonical.c_str());
    // Only a tap carries a screen position worth printing; the other kinds of step are told by
    // their text alone.
    for (const LevelSolver::Step& step : r.solution)
    {
        if (step.kind == LevelSolver::Step::Kind::Tap)
            std::printf("  %s at pixel %d, %d\n", LevelSolver::StepText(step).c_str(), step.screenX, step.screenY);
        else
            std::printf("  %s\n", LevelSolver::StepText(step).c_str());
    }
}
// One level's solution as a player replay, from the frame its scene starts on; the file, or the
// standard output.
int Replay(const std::string& file, int argc, char** argv, size_t limit)
{
    // ArgumentProblem has already made sure that --start-frame is present and a whole number from
    // 0 up.
    const long startFrame = std::strtol(ToolArguments::Value(argc, argv, "--start-frame"), nullptr, 10);
    LevelSource::Level level;
    LevelSource::Error error;
    if (!LevelSource::ReadFile(file, level, error))
    {
        std::fprintf(stderr, "tavix-levels: %s\n", error.Message().c_str());
        return 1;
    }
    const LevelSolver::Result solved = LevelFraming::SolveFramed(level, limit);
    // Anything but Solvable ends here, so the steps handed on are those of a complete solution.
    if (solved.status != LevelSolver::Status::Solvable)
    {
        std::fprintf(stderr, "tavix-levels: %s: %s %s\n", file.c_str(), LevelSolver::StatusName(solved.status), solved.reason.c_str());
        return 1;
    }
    LevelReplay::Replay replay;
    std::string reason;
    if (!LevelReplay::Write(level, solved.solution, static_cast<int>(startFrame), replay, reason))
    {
        std::fprintf(stderr, "tavix-levels: %s: %s\n", file.c_str(), reason.c_str());
        return 1;
    }
    const std::string json = LevelReplay::Json(replay);
    // The output file is opened, and so emptied, only once the whole replay is ready: a level that
    // fails to read, solve or convert leaves an earlier file as it was.
    if (const char* out = ToolArguments::Value(argc, argv, "--out"))
    {
        std::ofstream stream(out, std::ios::trunc);
        stream << json;
        // A failed open shows up here as well, since writing to a stream that is not open sets its
        // fail state.
        if (!stream)
        {
            std::fprintf(stderr, "tavix-levels: cannot write %s\n", out);
            return 1;
        }
    }
    else
    {
        std::fputs(json.c_str(), stdout);
    }
    // The summary goes to the error output, so that without --out the standard output holds the
    // JSON and nothing else.
    std::fprintf(stderr, "%s: %zu steps, finished by frame %d, quits at frame %d\n", file.c_str(), solved.solution.size(), replay.finishFrame,
                 replay.quitFrame);
    return 0;
}
std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps the line endings as they are on disk, so the layout is compared with the
    // file's real bytes. A file that cannot be opened reads as an empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every source of the folder not in its layout, named with its first differing line.
std::vector<std::string> LayoutErrors(const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::string> errors;
    for (const std::filesystem::path& path : paths)
    {
        if (std::string difference = LevelLayout::Difference(path.filename().string(), ReadText(path)); !difference.empty())
            errors.push_back(std::move(difference));
    }
    return errors;
}

// Rewrites every source of the folder in the layout; one that is not JSON is left as it is.
int Layout(const std::string& folder)
{
    std::vector<std::filesystem::path> paths;
    std::vector<std::string> errors;
    if (!LevelBuild::SourceFiles(folder, paths, errors))
    {
        // Taking front() relies on SourceFiles adding at least one error whenever it returns
        // false.
        std::fprintf(stderr, "tavix-levels: %s\n", errors.front().c_str());
        return 1;
    }
    // One bad file sets the status but does not end the loop, so the remaining sources are still
    // rewritten.
    int status = 0;
    for (const std::filesystem::path& path : paths)
    {
        const std::string text = ReadText(path);
        std::string laidOut, error;
        if (!LevelLayout::LaidOut(text, laidOut, error))
        {
            std::fprintf(stderr, "tavix-levels: %s: %s\n", path.filename().string().c_str(), error.c_str());
            status = 1;
            continue;
        }
        // A source already in its layout is not opened for writing, which leaves its modification
        // time alone.
        if (laidOut == text)
            continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << laidOut;
        if (!out)
        {
            std::fprintf(stderr, "tavix-levels: cannot write %s\n", path.string().c_str());
            status = 1;
        }
    }
    return status;
}
} // namespace

int main(int argc, char** argv)
{
    // Help is looked for before the arguments are checked, so "check --help" prints the usage with
    // status 0 instead of asking for a folder.
    if (ToolArguments::HasFlag(argc, argv, "--help"))
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (const std::string problem = ArgumentProblem(argc, argv); !problem.empty())
        return UsageError(problem);
    const std::string command = argv[1];
    // For replay this is the path of a single level file, despite the variable's name.
    const std::string levelsFolder = argv[2];
    size_t limit = LevelSolver::kDefaultStateLimit;
    if (const char* text = ToolArguments::Value(argc, argv, "--limit"))
        limit = std::strtoull(text, nullptr, 10);
    if (command == "replay")
        return Replay(levelsFolder, argc, argv, limit);
    if (command == "layout")
        return Layout(levelsFolder);

    std::vector<LevelBuild::Solved> levels;
    std::vector<std::string> errors;
    // Failures are gathered in errors, so that one run can report them together further down.
    bool ok = LevelBuild::SolveFolder(levelsFolder, limit, levels, errors);
    if (command == "check")
    {
        // The sources stay written one entry a line, so a change to a level reads as the lines it changes.
        std::vector<std::filesystem::path> paths;
        // The call stands left of && so that it runs even when solving failed; the other way
        // round, a false ok would skip it, leave paths empty and hide the layout errors.
        ok = LevelBuild::SourceFiles(levelsFolder, paths, errors) && ok;
        for (std::string& error : LayoutErrors(paths))
        {
            errors.push_back(std::move(error));
            ok = false;
        }
    }
    // The report is printed even when ok is false; the errors follow it, and the exit status after
    // them.
    if (command == "check")
    {
        const std::vector<LevelDifficulty::Rated> rated = LevelBuild::Rate(levels);
        for (size_t i = 0; i < levels.size(); ++i)
            Print(levels[i], rated[i]);
        std::printf("%s", LevelDifficulty::ChapterReport(rated).c_str());
    }
    for (const std::string& error : errors)
        std::fprintf(stderr, "tavix-levels: %s\n", error.c_str());
    // A build ends here on any failure, before WriteScenes is called.
    if (!ok)
        return 1;
    if (command == "check")
        return 0;

    const char* contentData = ToolArguments::Value(argc, argv, "--content-data");
    const char* out = ToolArguments::Value(argc, argv, "--out");
    // A gap is only a warning and the build goes on. With 5 levels and 2 scenes before the gap, it
    // says that level 2 is missing and that the 3 levels from levels[2] on keep their indices. The
    // comparison also keeps levels[scenes] within the list.
    if (const size_t scenes = LevelBuild::ScenesBeforeGap(levels); scenes < levels.size())
        std::fprintf(stderr, "tavix-levels: level %zu is missing: the %zu levels from %d on keep their build indices, the missing ones stand-ins, and the menu stops before it\n", scenes,
                     levels.size() - scenes, levels[scenes].level.index);
    std::string error;
    if (!LevelBuild::WriteScenes(levels, contentData, out, error))
    {
        std::fprintf(stderr, "tavix-levels: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
