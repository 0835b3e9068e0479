/*
 * Turns a folder of level sources into the scene files, pictures and managers of a game build.
 * SolveFolder reads, solves and checks the sources, gathering problems across the folder, and
 * leaves the levels sorted by index. WriteScenes relies on that order: it writes the managers
 * first, then the pictures, the copied images and sounds, and finally one scene and one assets
 * file per build index. Failed reads, writes and copies stop it at once, while texts and framing
 * that do not fit are collected and fail the run after the scenes are written.
 */
#include "Tools/LevelTool/LevelBuild.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "Platform/Shell/ShellJson.h"

#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelPicture.h"
#include "Tools/LevelTool/LevelRules.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSceneFrame.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelTextFit.h"
#include "Tools/LevelTool/LevelView.h"

// The generated sources are written indented, through the shell's stack allocator (its empty stacks are
// safe to test for room); the indenting writer's nesting record is its plain writer's.
using PrettyJsonWriter = rapidjson::PrettyWriter<ShellJsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ShellJsonStackAllocator>;
// Level is a protected member of rapidjson's Writer. Deriving and re-exporting it with a using
// declaration lets the macro below name the type.
struct PrettyJsonWriterLevel : rapidjson::Writer<ShellJsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ShellJsonStackAllocator>
{
    using Writer::Level;
};
TAVIX_JSON_STACK_RESERVE(ShellJsonStackAllocator, PrettyJsonWriterLevel::Level)

namespace fs = std::filesystem;
using LevelSolver::Status;

namespace LevelBuild
{
namespace
{
constexpr const char* kGameTitle = "Tavix";
constexpr const char* kImage = "TavixEngine.UI.dll";
// Equals the number of bits in a uint32_t, so one collision mask holds a bit for each layer and
// the shifts by a layer number stay defined.
constexpr int kLayerCount = 32;

// A failed open leaves the stream in a failed state and the insertion then does nothing, so the
// one test after it covers both.
bool WriteText(const fs::path& path, const std::string& text, std::string& error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (out)
        return true;
    error = "cannot write " + path.string();
    return false;
}

// The result tests the input stream, not the string stream, so an empty file counts as read and
// gives an empty text.
bool ReadText(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return bool(in);
}

// Returns the fields of the first object of the class, adding an empty fields object if it has
// none, or null when no object has the class. The pointer leads into the document: it survives
// calls for other classes, since those never resize the objects array. The caller must have
// checked that "objects" is an array.
rapidjson::Value* FieldsOf(ShellJsonDocument& managers, const char* className)
{
    auto& objects = managers["objects"];
    for (auto& object : objects.GetArray())
    {
        if (object.HasMember("class") && object["class"] == className)
        {
            if (!object.HasMember("fields"))
                object.AddMember("fields", rapidjson::Value(rapidjson::kObjectType), managers.GetAllocator());
            return &object["fields"];
        }
    }
    return nullptr;
}

// Replaces the member or adds it, so the object never gets the same name twice. rapidjson
// assignment moves, so value is left null; the name of a new member is copied into the document's
// allocator.
void SetMember(rapidjson::Value& object, const char* name, rapidjson::Value value, ShellJsonDocument::AllocatorType& a)
{
    if (object.HasMember(name))
        object[name] = value;
    else
        object.AddMember(rapidjson::Value(name, a), value, a);
}

// The content's managers with the build's scenes in build-index order, the UI image the overlay
// needs and the names of the tile, fixed and handle layers.
bool Managers(const std::string& contentData, int sceneCount, std::string& text, std::string& error)
{
    const fs::path source = fs::path(contentData) / "globalgamemanagers.json";
    std::string original;
    ShellJsonDocument managers;
    // The order of the tests matters: HasMember may only be asked of an object, and the lookup of
    // "objects" only follows once the member is known to exist.
    if (!ReadText(source, original) || managers.Parse(original.c_str()).HasParseError() || !managers.IsObject() ||
        !managers.HasMember("objects") || !managers["objects"].IsArray())
    {
        error = source.string() + ": not the managers' JSON";
        return false;
    }
    auto& a = managers.GetAllocator();
    rapidjson::Value* build = FieldsOf(managers, "BuildSettings");
    rapidjson::Value* scripts = FieldsOf(managers, "VortanManager");
    rapidjson::Value* tags = FieldsOf(managers, "TagManager");
    if (build == nullptr || scripts == nullptr || tags == nullptr)
    {
        error = source.string() + ": no BuildSettings, VortanManager or TagManager";
        return false;
    }
    rapidjson::Value scenes(rapidjson::kArrayType);
    // The path is a temporary string, so its characters must be copied into the allocator; a plain
    // reference would dangle before the document is written.
    for (int i = 0; i < sceneCount; ++i)
        scenes.PushBack(rapidjson::Value(LevelSpecialScenes::ScenePath(i).c_str(), a), a);
    SetMember(*build, "scenes", std::move(scenes), a);

    if (!scripts->HasMember("m_AssemblyNames") || !(*scripts)["m_AssemblyNames"].IsArray())
        SetMember(*scripts, "m_AssemblyNames", rapidjson::Value(rapidjson::kArrayType), a);
    auto& images = (*scripts)["m_AssemblyNames"];
    // The image is appended only when the list lacks it, so content that already names it gets no
    // second entry and the existing order is kept.
    bool hasUi = false;
    for (const auto& image : images.GetArray())
        hasUi = hasUi || (image.IsString() && image == kImage);
    if (!hasUi)
        images.PushBack(rapidjson::Value(kImage, a), a);

    // The whole list is rebuilt: layers other than the three named here get an empty name,
    // whatever the content called them.
    rapidjson::Value layers(rapidjson::kArrayType);
    for (int i = 0; i < kLayerCount; ++i)
    {
        const char* name = i == LevelScripts::kTileLayer    ? LevelScripts::kTileLayerName
                           : i == LevelScripts::kFixedLayer ? LevelScripts::kFixedLayerName
                           : i == LevelScripts::kHandleLayer ? LevelScripts::kHandleLayerName
                                                             : "";
        layers.PushBack(rapidjson::Value(name, a), a);
    }
    SetMember(*tags, "layers", std::move(layers), a);

    // The triggers inside the tiles (switches, swaps, reloads, the goal) lie on the ignore-raycast
    // layer with the character: they must answer the character, never the tile they sit in, whose
    // collider they overlap from the first frame (the raise switch took its own tile for the player).
    rapidjson::Value* physics = FieldsOf(managers, "PhysicsManager");
    if (physics == nullptr)
    {
        error = source.string() + ": no PhysicsManager";
        return false;
    }
    rapidjson::Value matrix(rapidjson::kArrayType);
    const uint32_t pieces = (1u << LevelScripts::kTileLayer) | (1u << LevelScripts::kFixedLayer) | (1u << LevelScripts::kHandleLayer);
    for (int i = 0; i < kLayerCount; ++i)
    {
        // Row i has bit j set when layers i and j collide. Everything starts out colliding, and
        // each excluded pair is cleared in both rows, which keeps the matrix symmetric. The pieces
        // still collide with each other, and the ignore-raycast layer with itself.
        uint32_t collides = UINT32_MAX;
        if (i == LevelScripts::kIgnoreRaycastLayer)
            collides &= ~pieces;
        else if ((pieces >> i) & 1u)
            collides &= ~(1u << LevelScripts::kIgnoreRaycastLayer);
        matrix.PushBack(collides, a);
    }
    SetMember(*physics, "m_LayerCollisionMatrix", std::move(matrix), a);

    ShellJsonBuffer buffer;
    PrettyJsonWriter writer(buffer);
    managers.Accept(writer);
    text = buffer.GetString();
    return true;
}
} // namespace

// Counts the taps after the last reload in the solution. A step that reloads sets the count to 0
// and is not counted itself: of five taps where the third reloads, the count runs 1, 2, 0, 1, 2
// and the result is 2. Steps that are not taps add nothing. CheckSolved compares the stated par
// with the solver's moves instead, so the two numbers can differ.
int CountedPar(const LevelSolver::Result& result)
{
    int counted = 0;
    for (const LevelSolver::Step& step : result.solution)
        counted = (step.events & LevelRules::kReloaded) != 0 ? 0 : counted + (step.kind == LevelSolver::Step::Kind::Tap ? 1 : 0);
    return counted;
}

// Each entry holds the address of its level, so the vector passed in must outlive the result and
// must not be resized or sorted meanwhile.
std::vector<LevelDifficulty::Rated> Rate(const std::vector<Solved>& levels)
{
    std::vector<LevelDifficulty::Rated> rated;
    for (const Solved& s : levels)
        rated.push_back({&s.level, LevelDifficulty::Of(s.result), LevelDifficulty::CanonicalStart(s.level)});
    return rated;
}

// Looks for a better explanation of a level that failed CheckSolved, by solving it again with taps
// allowed anywhere in the view. Returns true and replaces error at the first tap of that solution
// the player could not make; otherwise error keeps its earlier text.
bool OffScreenTap(const Solved& solved, size_t stateLimit, std::string& error)
{
    // An undecided or refused level has no answer that a wider reach could explain.
    if (solved.result.status != Status::Solvable && solved.result.status != Status::Unsolvable)
        return false;
    const LevelSolver::Result inView = LevelSolver::Solve(solved.level, stateLimit, LevelSolver::TapReach::AnywhereInView);
    // The wider reach must account for the failure. With a stated par of 6 and a result of 8
    // moves, a wider solution of 6 goes on to the tap search, while one of 5 leaves the par
    // message as it is.
    if (inView.status != Status::Solvable || (solved.result.status == Status::Solvable && inView.moves != solved.level.par))
        return false;
    for (const LevelSolver::Step& step : inView.solution)
    {
        // The screen's width and height are exclusive: a tap at x equal to kScreenWidth is already
        // outside.
        const bool offScreen = step.screenX < 0 || step.screenX >= LevelView::kScreenWidth || step.screenY < 0 || step.screenY >= LevelView::kScreenHeight;
        if (step.kind == LevelSolver::Step::Kind::Tap && (offScreen || LevelView::UnderMenuButton({step.screenX, step.screenY})))
        {
            error = solved.level.file + ": its solution needs a tap on a face " + (offScreen ? "off the screen" : "under the menu button") + ": " +
                    LevelSolver::StepText(step) + " at pixel " +
                    std::to_string(step.screenX) + ", " + std::to_string(step.screenY);
            return true;
        }
    }
    return false;
}

bool CheckSolved(const Solved& solved, std::string& error)
{
    const LevelSource::Level& level = solved.level;
    const LevelSolver::Result& r = solved.result;
    switch (r.status)
    {
    case Status::Solvable:
        break;
    case Status::Unsolvable:
        error = level.file + ": unsolvable (" + std::to_string(r.states) + " states searched)";
        return false;
    case Status::Undecided:
        error = level.file + ": undecided: the state limit of " + std::to_string(r.states) + " states was reached";
        return false;
    case Status::Refused:
        error = level.file + ": " + r.reason;
        return false;
    }
    // The par must match exactly, so a stated 7 fails when 6 moves suffice, just as a stated 5
    // does.
    if (r.moves != level.par)
    {
        error = level.file + ": par: stated " + std::to_string(level.par) + ", the fewest moves are " + std::to_string(r.moves);
        return false;
    }
    return true;
}

// Appends the level files in path order. The prefix and the extension must both match:
// "level-03.json" is taken, "level-03.txt" and "my-level-03.json" are not.
bool SourceFiles(const std::string& folder, std::vector<fs::path>& paths, std::vector<std::string>& errors)
{
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(folder, code))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("level-", 0) == 0 && entry.path().extension() == ".json")
            paths.push_back(entry.path());
    }
    // A folder that cannot be opened gives an empty iteration, so the loop is skipped and the
    // failure is seen here.
    if (code)
    {
        errors.push_back("cannot list " + folder + ": " + code.message());
        return false;
    }
    // Directory iteration has no defined order; sorting makes the messages come out the same on
    // every run.
    std::sort(paths.begin(), paths.end());
    return true;
}

// One bad level does not stop the others. A source that cannot be read, or whose goal face is
// turned away, is left out of levels; one that fails a later check is reported and still kept, so
// the index and duplicate checks see it. The result is false if errors holds anything, including
// messages from before the call.
bool SolveFolder(const std::string& folder, size_t stateLimit, std::vector<Solved>& levels, std::vector<std::string>& errors)
{
    std::vector<fs::path> paths;
    if (!SourceFiles(folder, paths, errors))
        return false;
    for (const fs::path& path : paths)
    {
        Solved solved;
        LevelSource::Error readError;
        if (!LevelSource::ReadFile(path.string(), solved.level, readError))
        {
            errors.push_back(readError.Message());
            continue;
        }
        const LevelSource::Level& l = solved.level;
        // A pad turned away from the camera is never seen; one that a tile covers at the start shows
        // where the solution arrives on it (CheckArrival), since a tap lands only on a face in view.
        if (!LevelView::FaceVisible(LevelView::Camera(l.cameraPosition, l.cameraSize, l.cameraTarget), {l.goalTile}, 0, l.goalFace))
        {
            errors.push_back(l.file + ": goal.face: not visible from the camera");
            continue;
        }
        solved.result = LevelFraming::SolveFramed(solved.level, stateLimit);
        std::string error;
        // The frame and arrival checks replay the solution, so they run only once the solver's
        // result has been accepted.
        if (!CheckSolved(solved, error))
        {
            // The return value can be ignored: error holds either the more precise message or
            // still the one from CheckSolved.
            OffScreenTap(solved, stateLimit, error);
            errors.push_back(error);
        }
        else if (!LevelFraming::CheckFrame(l, solved.result.solution, error) || !LevelFraming::CheckArrival(l, solved.result.solution, error))
            errors.push_back(error);
        levels.push_back(std::move(solved));
    }
    std::sort(levels.begin(), levels.end(), [](const Solved& a, const Solved& b) { return a.level.index < b.level.index; });
    // After the sort equal indices are neighbours, so comparing each level with the one before
    // finds them all.
    for (size_t i = 1; i < levels.size(); ++i)
    {
        if (levels[i].level.index == levels[i - 1].level.index)
            errors.push_back(levels[i].level.file + ": level: " + std::to_string(levels[i].level.index) + " is also " + levels[i - 1].level.file + "'s");
    }
    for (const std::string& duplicate : LevelDifficulty::Duplicates(Rate(levels)))
        errors.push_back(duplicate);
    if (levels.empty() && errors.empty())
        errors.push_back(folder + ": no level sources");
    return errors.empty();
}

// Needs levels sorted by index. Indices 0, 1, 2, 4 give 3; a list that starts at 1 gives 0.
size_t ScenesBeforeGap(const std::vector<Solved>& levels)
{
    size_t count = 0;
    while (count < levels.size() && levels[count].level.index == int(count))
        ++count;
    return count;
}

// Expects levels sorted by index, each index within the par table. Returning false does not mean
// nothing was written: files made before the failure stay in the out folder.
bool WriteScenes(const std::vector<Solved>& levels, const std::string& contentData, const std::string& out, std::string& error)
{
    // The menu pages through the levels before the first gap; past it, the written levels keep their
    // build indices and the missing ones get stand-ins.
    const size_t onTheMenu = ScenesBeforeGap(levels);
    std::error_code code;
    fs::create_directories(out, code);
    // The table is filled before any scene is generated, because each level's scene and the
    // special ones receive all of it. Levels not in the list keep the value-initialised entry.
    LevelScene::ParTable pars{};
    for (const Solved& s : levels)
        pars[size_t(s.level.index)] = CountedPar(s.result);
    // Every index up to the specials is listed, a level not yet written by its stand-in.
    const int sceneCount = LevelSpecialScenes::kSceneCount;
    std::string managers;
    if (!Managers(contentData, sceneCount, managers, error))
        return false;
    if (!WriteText(fs::path(out) / "globalgamemanagers.json", managers, error) ||
        !WriteText(fs::path(out) / "globalgamemanagers.assets.json", LevelScripts::AssetsSource(), error))
        return false;
    // The content builder reads a generated texture's PNG from the generated folder.
    const fs::path pictures = fs::path(out) / kPictureFolder;
    fs::create_directories(pictures, code);
    LevelFrontScenes::MenuLevels menu;
    menu.pars = pars;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const Solved& s = levels[i];
        char name[32];
        std::snprintf(name, sizeof name, "level-%02d.png", s.level.index);
        if (!LevelPicture::WritePng(LevelPicture::Draw(s.level), (pictures / name).string(), error))
            return false;
        // Each level gets its picture file, but only those before the gap enter the menu. For
        // these, position and index are the same, so titles and pictures line up with the pars.
        if (i >= onTheMenu)
            continue;
        menu.titles.push_back(s.level.title);
        menu.pictures.push_back(std::string(kPictureFolder) + "/" + name);
    }
    // Past a whole game's last level the menu's entry opens the ending goal, and shows it.
    if (int(onTheMenu) + LevelScene::kFirstLevelScene == LevelSpecialScenes::kEndingGoalScene)
    {
        const LevelSource::Level ending = LevelSpecialScenes::EndingLevel();
        constexpr const char* kEndingPicture = "ending.png";
        if (!LevelPicture::WritePng(LevelPicture::Draw(ending), (pictures / kEndingPicture).string(), error))
            return false;
        menu.beyondTitle = ending.title;
        menu.beyondPicture = std::string(kPictureFolder) + "/" + kEndingPicture;
    }
    // The controls' images (drawn by Tools/Images/make_images.py) and the sounds (made by
    // Tools/Sounds/make_sounds.py), beside the scenes that name them.
    auto copyContent = [&](const char* folder, const char* name, const char* what) {
        fs::create_directories(fs::path(out) / folder, code);
        // The image and sound folders are siblings of the content data folder, hence the "..".
        // Overwriting lets a build go into a folder that already holds an earlier one. The copy
        // resets code, so the test below sees its outcome alone.
        fs::copy_file(fs::path(contentData) / ".." / folder / name, fs::path(out) / folder / name, fs::copy_options::overwrite_existing, code);
        if (code)
            error = "cannot copy the " + std::string(what) + " " + name + ": " + code.message();
        return !code;
    };
    for (const char* name : kImages)
    {
        if (!copyContent(kImageFolder, name, "image"))
            return false;
    }
    for (const char* name : LevelSounds::kFiles)
    {
        if (!copyContent(LevelSounds::kSoundFolder, name, "sound"))
            return false;
    }
    // Every scene's texts must show whole in their boxes.
    std::vector<std::string> unfit;
    auto write = [&](int build, const LevelScene::Sources& sources) {
        // A text that does not fit is only noted in unfit; the scene is written all the same, so
        // one run reports the misfits of every scene.
        LevelTextFit::CheckScene(LevelScene::SceneStem(build), sources.scene, unfit);
        // A level's scene draws nothing cut by the view's edge, its staging included.
        std::string framing;
        if (build >= LevelScene::kFirstLevelScene && build < LevelScene::kFirstLevelScene + LevelSource::kLevelCount &&
            !LevelSceneFrame::Check(LevelScene::SceneStem(build), sources.scene, framing))
            unfit.push_back(framing);
        return WriteText(fs::path(out) / (LevelScene::SceneStem(build) + ".json"), sources.scene, error) &&
               WriteText(fs::path(out) / (LevelScene::AssetsStem(build) + ".json"), sources.assets, error);
    };
    // In build-index order, and it must hold at least kFirstLevelScene entries, since the loop
    // below indexes it up to that bound.
    const LevelScene::Sources front[] = {LevelFrontScenes::Start(kGameTitle), LevelFrontScenes::Menu(kGameTitle, menu)};
    for (int i = 0; i < LevelScene::kFirstLevelScene; ++i)
    {
        if (!write(i, front[i]))
            return false;
    }
    // The highest index present, even when it lies past a gap; -1 without levels, which matches
    // none.
    const int lastLevel = levels.empty() ? -1 : levels.back().level.index;
    for (const Solved& s : levels)
    {
        LevelScene::Finish finish;
        finish.exitScene = LevelSpecialScenes::ExitSceneOf(s.level.index, lastLevel);
        finish.completionKey = LevelSpecialScenes::CompletionKeyOf(s.level.index);
        if (s.level.index == lastLevel)
            finish.goal = LevelScene::Finish::Goal::Finale;
        if (!write(LevelScene::kFirstLevelScene + s.level.index, LevelScene::Generate(s.level, pars, finish)))
            return false;
    }
    // Fills each level index that has no source, so that no build index listed in the managers
    // lacks its scene file.
    for (int build = LevelScene::kFirstLevelScene; build < LevelSpecialScenes::kFirstSpecialScene; ++build)
    {
        const int index = build - LevelScene::kFirstLevelScene;
        const bool written = std::any_of(levels.begin(), levels.end(), [&](const Solved& s) { return s.level.index == index; });
        if (!written && !write(build, LevelSpecialScenes::StandIn(build)))
            return false;
    }
    for (int build = LevelSpecialScenes::kFirstSpecialScene; build < sceneCount; ++build)
    {
        if (!write(build, LevelSpecialScenes::Special(build, pars)))
            return false;
    }
    // Reached only when the writes succeeded; the collected misfits are joined into error, one per
    // line.
    for (const std::string& e : unfit)
        error += (error.empty() ? "" : "\n") + e;
    return unfit.empty();
}
} // namespace LevelBuild
