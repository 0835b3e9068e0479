#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// The game's level mechanisms played headless on the replay's virtual 30 Hz clock. The level is
// written here object by object: a row of tiles along x seen from above, the character on the first;
// taps walk it through a pressure switch (its bridge and two animated parts), a sink trigger with a
// guard, a slide-swap pair and a reveal pickup with its beacon. A marker walks a 3 x 3 structure on
// the recorder's step messages, and the left arrow flies the key rotator home.
namespace
{
struct Vec
{
    float x = 0, y = 0, z = 0;
};

std::string Json(Vec v)
{
    char text[128];
    std::snprintf(text, sizeof(text), R"({"x": %g, "y": %g, "z": %g})", v.x, v.y, v.z);
    return text;
}

std::string Ref(int id, const char* file = nullptr)
{
    return R"({"ref": )" + std::to_string(id) + (file != nullptr ? std::string(R"(, "file": ")") + file + "\"" : "") + "}";
}

// A scene source built object by object: each game object gets its transform and the components
// added to it; ids are handed out in order.
struct ObjectOptions
{
    int tag = 0; // 0 = untagged
    int layer = 0;
    int parent = 0; // the parent's game object id
    std::string rotation;
};

class SceneWriter
{
public:
    using Options = ObjectOptions;

    int Object(const std::string& name, Vec position, const Options& options = {})
    {
        const int id = Next();
        const int transform = Next();
        m_Objects[id] = {name, options, {transform}};
        std::string fields = R"("m_GameObject": )" + Ref(id) + R"(, "m_LocalPosition": )" + Json(Local(position, options.parent));
        if (!options.rotation.empty())
            fields += R"(, "m_LocalRotation": )" + options.rotation;
        if (options.parent != 0)
        {
            fields += R"(, "m_Father": )" + Ref(TransformOf(options.parent));
            m_Children[options.parent].push_back(transform);
        }
        m_Transforms[id] = {transform, fields, position};
        return id;
    }
    int Add(int object, const std::string& type, const std::string& fields = "")
    {
        const int id = Next();
        m_Objects[object].components.push_back(id);
        m_Components.push_back(R"({"id": )" + std::to_string(id) + R"(, "class": ")" + type + R"(", "fields": {"m_GameObject": )" + Ref(object) +
                               (fields.empty() ? "" : ", " + fields) + "}}");
        return id;
    }
    // A script of the shared assets' list.
    int Script(int object, int scriptRef, const std::string& fields = "")
    {
        return Add(object, "VortanBehaviour",
                   R"("m_Enabled": 1, "m_Script": )" + Ref(scriptRef, "globalgamemanagers.assets") + (fields.empty() ? "" : ", " + fields));
    }
    // A unit cube drawn with one of the shared materials.
    void Cube(int object, int material, bool shown = true)
    {
        Add(object, "MeshFilter", R"("m_Mesh": )" + Ref(kCubeMesh, "sharedassets0.assets"));
        Add(object, "MeshRenderer", std::string(R"("m_Enabled": )") + (shown ? "true" : "false") + R"(, "m_LightProbeUsage": 0, "m_Materials": [)" +
                                        Ref(material, "sharedassets0.assets") + "]");
    }
    int Trigger(int object, float size)
    {
        return Add(object, "BoxCollider", R"("m_Size": )" + Json({size, size, size}) + R"(, "m_IsTrigger": true)");
    }
    // An object of the file's own besides the scene's (a clip, say).
    int Asset(const std::string& type, const std::string& fields)
    {
        const int id = Next();
        m_Components.push_back(R"({"id": )" + std::to_string(id) + R"(, "class": ")" + type + R"(", "fields": {)" + fields + "}}");
        return id;
    }
    int TransformOf(int object) const { return m_Transforms.at(object).id; }

    std::string Text() const
    {
        std::string text = R"({"objects": [)";
        bool first = true;
        auto append = [&](const std::string& item) {
            text += (first ? "\n" : ",\n") + item;
            first = false;
        };
        for (const auto& [id, object] : m_Objects)
        {
            std::string components;
            for (int component : object.components)
                components += (components.empty() ? "" : ", ") + std::string(R"({"component": )") + Ref(component) + "}";
            append(R"({"id": )" + std::to_string(id) + R"(, "class": "GameObject", "fields": {"m_Component": [)" + components + R"(], "m_Name": ")" +
                   object.name + R"(", "m_IsActive": true, "m_Layer": )" + std::to_string(object.options.layer) +
                   (object.options.tag != 0 ? R"(, "m_Tag": )" + std::to_string(object.options.tag) : "") + "}}");
            const TransformEntry& transform = m_Transforms.at(id);
            std::string children;
            if (m_Children.count(id) != 0)
            {
                for (int child : m_Children.at(id))
                    children += (children.empty() ? "" : ", ") + Ref(child);
                children = R"(, "m_Children": [)" + children + "]";
            }
            append(R"({"id": )" + std::to_string(transform.id) + R"(, "class": "Transform", "fields": {)" + transform.fields + children + "}}");
        }
        for (const std::string& component : m_Components)
            append(component);
        return text + "\n]}";
    }

    static constexpr int kCubeMesh = 3;
    static constexpr int kOrange = 4;
    static constexpr int kTeal = 5;

private:
    struct ObjectEntry
    {
        std::string name;
        Options options;
        std::vector<int> components;
    };
    struct TransformEntry
    {
        int id = 0;
        std::string fields;
        Vec world;
    };
    int Next() { return ++m_LastId; }
    // Parents here are never turned or scaled.
    Vec Local(Vec world, int parent) const
    {
        if (parent == 0)
            return world;
        const Vec p = m_Transforms.at(parent).world;
        return {world.x - p.x, world.y - p.y, world.z - p.z};
    }

    int m_LastId = 0;
    std::map<int, ObjectEntry> m_Objects;
    std::map<int, TransformEntry> m_Transforms;
    std::map<int, std::vector<int>> m_Children;
    std::vector<std::string> m_Components;
};

// The scripts of the assets' list, by their local id there.
enum ScriptRef : int
{
    kShow = 2,
    kTapController,
    kPressureSwitch,
    kSinkOnContact,
    kSlideSwap,
    kRevealPickup,
    kPivotRotator,
    kKeyRotator,
};

std::string Assets()
{
    const std::pair<const char*, const char*> scripts[] = {
        {"MechanismsShow", "GameTest.dll"},  {"TapRaycastController", "Game.dll"}, {"PressureSwitch", "Game.dll"},
        {"SinkOnContact", "Game.dll"},       {"SlideSwapTrigger", "Game.dll"},     {"RevealPickup", "Game.dll"},
        {"PivotRotator", "Game.dll"},        {"KeyRotator", "Game.dll"},
    };
    std::string text = R"({"objects": [{"id": 1, "class": "PreloadData"})";
    int id = kShow;
    for (const auto& [name, image] : scripts)
        text += R"(, {"id": )" + std::to_string(id++) + R"(, "class": "VortanScript", "fields": {"m_Name": ")" + name + R"(", "m_ClassName": ")" +
                name + R"(", "m_Namespace": "Game", "m_AssemblyName": ")" + image + R"("}})";
    return text + "]}";
}

// The tag ids the built managers give the tags: user tags count from 20000 in the list's order.
int TagId(const std::string& managers, const std::string& tag)
{
    const size_t list = managers.find(R"("tags": [)");
    const size_t end = managers.find(']', list);
    const size_t at = managers.find("\"" + tag + "\"", list);
    EXPECT_LT(at, end) << tag;
    int index = 0;
    for (size_t comma = managers.find(',', list); comma < at; comma = managers.find(',', comma + 1))
        ++index;
    return 20000 + index;
}

constexpr const char* kQuarterAboutX = R"({"x": 0.7071068, "y": 0, "z": 0, "w": 0.7071068})";
constexpr const char* kQuarterAboutY = R"({"x": 0, "y": 0.7071068, "z": 0, "w": 0.7071068})";
constexpr float kCameraX = 3.0f;
constexpr int kPixelsPerUnit = 100;
constexpr int kTileCount = 6;
const Vec kKeyHome{1.0f, 0.0f, 4.0f};
const Vec kPieces[] = {{1.0f, 0.0f, 1.5f}, {1.0f, 0.0f, 2.5f}};
const Vec kBeacon{5.0f, 0.0f, -2.0f};

std::string Level(const std::string& managers)
{
    const int character = TagId(managers, "Character"), tile = TagId(managers, "Tile"), beacon = TagId(managers, "Beacon"),
              world = TagId(managers, "World");
    constexpr int kTileLayer = 8, kIgnoreRaycast = 2;
    // Triggers stand clear of the tiles' boxes (a static pair reports too) and reach down to the character.
    constexpr float kTriggerHeight = 0.3f;
    SceneWriter scene;
    // Seen from above, 100 pixels a unit on the 640 x 1136 frame.
    const int camera = scene.Object("Main Camera", {kCameraX, 20.0f, 0.0f}, {.tag = 5, .rotation = kQuarterAboutX});
    scene.Add(camera, "Camera",
              R"("m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1}, "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},)"
              R"( "near clip plane": 0.3, "far clip plane": 100, "field of view": 50, "orthographic": true, "orthographic size": 5.68, "m_Depth": -1,)"
              R"( "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": 1)");
    const int sun = scene.Object("Sun", {}, {.rotation = kQuarterAboutX});
    scene.Add(sun, "Light", R"("m_Enabled": true, "m_Type": 1, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 1)");
    scene.Script(scene.Object("Recorder", {}), kShow);

    std::vector<int> tiles;
    for (int i = 0; i < kTileCount; ++i)
    {
        tiles.push_back(scene.Object("Tile " + std::to_string(i), {static_cast<float>(i), 0.0f, 0.0f}, {.tag = tile, .layer = kTileLayer}));
        scene.Add(tiles.back(), "BoxCollider", R"("m_Size": {"x": 1, "y": 1, "z": 1}, "m_Center": {"x": 0, "y": -0.5, "z": 0})");
    }
    const int sound = scene.Object("Step Sound", {});
    scene.Add(sound, "AudioSource", R"("m_Enabled": true, "m_PlayOnAwake": false)");
    const int player = scene.Object("Player", {}, {.tag = character, .layer = kIgnoreRaycast, .parent = tiles[0]});
    scene.Add(player, "SphereCollider", R"("m_Radius": 0.2)");
    scene.Add(player, "Rigidbody", R"("m_UseGravity": false, "m_IsKinematic": true, "m_Mass": 1)");
    scene.Script(player, kTapController, R"("soundObject": )" + Ref(sound) + R"(, "animationControl": false)");

    // Tile 1: the pressure switch, its two pieces, the bridge and the animated parts.
    const int pressure = scene.Object("Switch", {1.0f, kTriggerHeight, 0.0f}, {.layer = kIgnoreRaycast});
    scene.Trigger(pressure, 0.5f);
    for (const Vec& at : kPieces)
        scene.Cube(scene.Object("Switch Piece", at, {.parent = pressure}), SceneWriter::kOrange);
    const int bridge = scene.Object("Bridge", {3.0f, 0.0f, 3.0f});
    scene.Cube(bridge, SceneWriter::kTeal);
    const int clip = scene.Asset("AnimationClip", R"("m_Name": "Default", "m_Legacy": true)");
    const int parts = scene.Object("Parts", {});
    for (const char* name : {"Part A", "Part B"})
    {
        const int part = scene.Object(name, {name[5] == 'A' ? 4.0f : 5.0f, 0.0f, 3.0f}, {.parent = parts});
        scene.Add(part, "Animation", R"("m_Enabled": true, "m_Animation": )" + Ref(clip) + R"(, "m_Animations": [)" + Ref(clip) +
                                         R"(], "m_PlayAutomatically": false)");
    }
    scene.Script(pressure, kPressureSwitch, R"("requiredScene": 99, "animatedParts": )" + Ref(parts) + R"(, "linkedObject": )" + Ref(bridge));

    // Tile 2: the sink with its guard; tile 3: the swap; tile 4: the pickup.
    const int sink = scene.Object("Sink Trigger", {2.0f, kTriggerHeight, 0.0f}, {.layer = kIgnoreRaycast});
    scene.Trigger(sink, 0.5f);
    scene.Add(sink, "AudioSource", R"("m_Enabled": true, "m_PlayOnAwake": false)");
    const int group = scene.Object("Sink Group", {2.0f, 0.0f, -2.0f});
    scene.Cube(scene.Object("Sink Piece", {2.0f, 0.0f, -2.0f}, {.parent = group}), SceneWriter::kOrange);
    const int guard = scene.Object("Guard", {0.0f, 0.0f, -5.0f});
    scene.Script(sink, kSinkOnContact, R"("contactsLeft": 1, "sinkRoot": )" + Ref(scene.TransformOf(group)) + R"(, "guard": )" + Ref(guard));

    const int swap = scene.Object("Swap Trigger", {3.0f, kTriggerHeight, 0.0f}, {.layer = kIgnoreRaycast});
    scene.Trigger(swap, 0.5f);
    const int outgoing = scene.Object("Outgoing", {3.0f, 0.0f, -2.0f});
    scene.Cube(outgoing, SceneWriter::kTeal);
    const int incoming = scene.Object("Incoming", {4.0f, 0.0f, -4.0f});
    scene.Cube(incoming, SceneWriter::kTeal, false);
    scene.Script(swap, kSlideSwap,
                 R"("outgoing": [)" + Ref(outgoing) + R"(], "outgoingOffsets": [{"x": 0, "y": 0, "z": -2}], "incoming": [)" + Ref(incoming) +
                     R"(], "incomingOffsets": [{"x": 0, "y": 0, "z": 2}])");

    const int pickup = scene.Object("Pickup", {4.0f, kTriggerHeight, 0.0f}, {.layer = kIgnoreRaycast});
    scene.Trigger(pickup, 0.5f);
    const int pickupSound = scene.Add(pickup, "AudioSource", R"("m_Enabled": true, "m_PlayOnAwake": false)");
    scene.Script(pickup, kRevealPickup, R"("pickupSound": )" + Ref(pickupSound));
    scene.Cube(scene.Object("Beacon", kBeacon, {.tag = beacon}), SceneWriter::kOrange, false);

    // The 3 x 3 structure upright at z = -4, the marker (up +z) on its centre part.
    const int structure = scene.Object("Structure", {0.0f, 0.0f, -4.0f});
    int centre = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const int part = scene.Object("Structure Part", {static_cast<float>(x), static_cast<float>(y), -4.0f}, {.parent = structure});
            if (x == 1 && y == 1)
                centre = part;
        }
    scene.Script(scene.Object("Marker", {1.0f, 1.0f, -4.0f}, {.parent = centre, .rotation = kQuarterAboutX}), kPivotRotator);

    // The world root turned a quarter about y; the key rotator starts 20 times as far out.
    scene.Object("World", {}, {.tag = world, .rotation = kQuarterAboutY});
    const int key = scene.Object("Key Rotator", kKeyHome);
    scene.Cube(key, SceneWriter::kTeal);
    scene.Script(key, kKeyRotator);
    return scene.Text();
}

struct Sample
{
    float playerX = 0, playerZ = 0, bridge = 0, part = 0, sunk = 0, inX = 0, inY = 0, inZ = 0, markerX = 0, markerY = 0, markerZ = 0;
    float keyX = 0, keyY = 0, keyZ = 0;
    int out = 0, swap = 0, pickup = 0, checkX = 0, checkY = 0;
    std::string tag;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "mechanisms ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        char tag[64] = {};
        if (std::sscanf(log.c_str() + at,
                        "mechanisms %d: player %f %f bridge %f part %f sunk %f out %d swap %d in %f %f %f pickup %d tag %63s marker %f %f %f %d %d key %f %f %f",
                        &frame, &s.playerX, &s.playerZ, &s.bridge, &s.part, &s.sunk, &s.out, &s.swap, &s.inX, &s.inY, &s.inZ, &s.pickup, tag, &s.markerX,
                        &s.markerY, &s.markerZ, &s.checkX, &s.checkY, &s.keyX, &s.keyY, &s.keyZ) == 21)
        {
            s.tag = tag;
            samples[frame] = s;
        }
    }
    return samples;
}

// The replay's y runs downwards from the frame's top; the camera looks down with +z up the screen.
std::string Tap(int frame, float x, float z)
{
    const int px = 320 + static_cast<int>(std::lround((x - kCameraX) * kPixelsPerUnit));
    const int py = 568 - static_cast<int>(std::lround(z * kPixelsPerUnit));
    std::string text;
    for (const char* type : {"touchBegan", "touchEnded"})
        text += R"({"frame": )" + std::to_string(frame++) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(px) +
                R"(, "y": )" + std::to_string(py) + "},";
    return text;
}

// Frames of the replay: taps onto tiles 1 to 4, the marker's steps (the recorder's), the key.
constexpr int kPressTap = 30, kSinkTap = 200, kSwapTap = 230, kPickupTap = 260, kKeyFrame = 300, kQuitFrame = 400;
constexpr int kFramesPerSecond = 30;
constexpr int kPressedShot = 150, kReleasedShot = 390;
constexpr float kTolerance = 1e-3f;

std::string Replay()
{
    return R"({"events": [)" + Tap(kPressTap, 1, 0) + Tap(kSinkTap, 2, 0) + Tap(kSwapTap, 3, 0) + Tap(kPickupTap, 4, 0) + R"({"frame": )" +
           std::to_string(kKeyFrame) + R"(, "type": "key", "key": "left", "pressed": true}, {"frame": )" + std::to_string(kKeyFrame + 2) +
           R"(, "type": "key", "key": "left", "pressed": false}, {"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})";
}

std::vector<int> PixelAt(const ScenePlayHarness::Frame& frame, Vec at)
{
    const int x = 320 + static_cast<int>(std::lround((at.x - kCameraX) * kPixelsPerUnit));
    const int y = 568 - static_cast<int>(std::lround(at.z * kPixelsPerUnit));
    const uint8_t* pixel = frame.Pixel(x, y);
    return {pixel[0], pixel[1], pixel[2]};
}

bool IsRed(const std::vector<int>& rgb) { return rgb[0] > 2 * rgb[1] + 20 && rgb[0] > 2 * rgb[2] + 20; }
bool IsCyan(const std::vector<int>& rgb) { return rgb[1] > 2 * rgb[0] + 20 && rgb[2] > 2 * rgb[0] + 20; }
bool IsClear(const std::vector<int>& rgb) { return std::abs(rgb[0] - 51) <= 1 && std::abs(rgb[1] - 51) <= 1 && std::abs(rgb[2] - 51) <= 1; }
std::string Show(const std::vector<int>& rgb) { return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]); }

class MechanismsScenePlayer : public ::testing::Test
{
public:
    void SetUp() override
    {
        const std::string managers = ScenePlayHarness::ReadText(std::filesystem::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
        std::string log;
        ASSERT_TRUE(m_Harness.Build({{"globalgamemanagers.assets", Assets()}, {"level0", Level(managers)}}, {"GameTest.dll"}, log)) << log;
        EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
        std::filesystem::create_directories(m_Harness.Scratch() / "home");
    }
    ScenePlayHarness::Play Play(int shotFrame)
    {
        ScopedHome home(m_Harness.Scratch() / "home");
        return m_Harness.Run(Replay(), shotFrame);
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

TEST_F(MechanismsScenePlayer, TheCharactersWalkWorksEveryMechanismAndTheKeyFliesTheRotatorHome)
{
    const ScenePlayHarness::Play play = Play(kPressedShot);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 350u) << play.log;
    const int second = kFramesPerSecond;

    // Start: the key rotator 20 times as far out, the switch's parts raised, the pivot flags both set.
    const Sample start = samples.at(2);
    EXPECT_NEAR(start.keyX, 20 * kKeyHome.x, kTolerance);
    EXPECT_NEAR(start.keyZ, 20 * kKeyHome.z, kTolerance);
    EXPECT_NEAR(start.part, 0.2f, kTolerance);
    EXPECT_EQ(start.checkX + start.checkY, 2);
    EXPECT_EQ(start.tag, "Character");

    // The character stands on the switch from about a third of a second after the tap: 4.3 s later
    // the bridge is 10 down; it is back 4.3 s after the character walked on to the sink.
    EXPECT_NEAR(samples.at(kPressTap + 20).playerX, 1.0f, kTolerance);
    EXPECT_GT(samples.at(kPressTap + 20).bridge, -10.0f + 1.0f) << "still lowering";
    EXPECT_NEAR(samples.at(kPressTap + 12 + 43 * second / 10).bridge, -10.0f, 0.05f);
    EXPECT_NEAR(samples.at(kSinkTap - 1).bridge, -10.0f, kTolerance);
    EXPECT_LT(samples.at(kSinkTap + 20).bridge, -3.0f) << "still rising";
    EXPECT_NEAR(samples.at(kSinkTap + 12 + 43 * second / 10).bridge, 0.0f, 0.05f);

    // The sink: half a second's wait, then a second and a half down to -3.12.
    EXPECT_NEAR(samples.at(kSinkTap + 20).sunk, 0.0f, kTolerance);
    EXPECT_NEAR(samples.at(kSinkTap + 12 + 2 * second + 3).sunk, -3.12f, kTolerance);

    // The swap: the outgoing and the trigger gone 0.8 s after the contact, the incoming 2 up at z -2.
    EXPECT_EQ(samples.at(kSwapTap + 5).out, 1);
    EXPECT_EQ(samples.at(kSwapTap + 12 + second).out, 0);
    EXPECT_EQ(samples.at(kSwapTap + 12 + second).swap, 0);
    const Sample swapped = samples.at(kSwapTap + 12 + second);
    EXPECT_NEAR(swapped.inX, 4.0f, kTolerance);
    EXPECT_NEAR(swapped.inZ, -2.0f, kTolerance);

    // The pickup: gone, and the character carries the second character tag.
    EXPECT_EQ(samples.at(kPickupTap - 1).pickup, 1);
    EXPECT_EQ(samples.at(kPickupTap + 15).pickup, 0);
    EXPECT_EQ(samples.at(kPickupTap + 15).tag, "SecondCharacter");

    // The marker's three steps from the centre: left (x), up (y), then right (x again).
    const int firstStep = 280;
    struct Step
    {
        float x, y;
        int checkX, checkY;
    };
    const Step steps[] = {{0, 1, 0, 1}, {0, 2, 1, 0}, {1, 2, 0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const Sample s = samples.at(firstStep + 5 * i);
        EXPECT_NEAR(s.markerX, steps[i].x, kTolerance);
        EXPECT_NEAR(s.markerY, steps[i].y, kTolerance);
        EXPECT_NEAR(s.markerZ, -4.0f, kTolerance);
        EXPECT_EQ(s.checkX, steps[i].checkX);
        EXPECT_EQ(s.checkY, steps[i].checkY);
    }

    // The key: the world root's quarter turns the rotator to (-80, 0, 20), then 2 s take it home.
    const Sample turned = samples.at(kKeyFrame + 2);
    EXPECT_NEAR(turned.keyX, -20 * kKeyHome.z, 0.5f);
    EXPECT_NEAR(turned.keyZ, 20 * kKeyHome.x, 0.5f);
    const Sample home = samples.at(kKeyFrame + 2 * second + 5);
    EXPECT_NEAR(home.keyX, kKeyHome.x, kTolerance);
    EXPECT_NEAR(home.keyY, kKeyHome.y, kTolerance);
    EXPECT_NEAR(home.keyZ, kKeyHome.z, kTolerance);

    // While pressed the switch's pieces are red; the beacon is still hidden.
    ASSERT_EQ(play.frame.width, 640) << play.log;
    for (const Vec& piece : kPieces)
        EXPECT_TRUE(IsRed(PixelAt(play.frame, piece))) << Show(PixelAt(play.frame, piece));
    EXPECT_TRUE(IsClear(PixelAt(play.frame, kBeacon))) << Show(PixelAt(play.frame, kBeacon));
}

TEST_F(MechanismsScenePlayer, AfterTheCharacterLeavesThePiecesAreCyanAndTheBeaconShows)
{
    const ScenePlayHarness::Play play = Play(kReleasedShot);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_EQ(play.frame.width, 640) << play.log;
    for (const Vec& piece : kPieces)
        EXPECT_TRUE(IsCyan(PixelAt(play.frame, piece))) << Show(PixelAt(play.frame, piece));
    EXPECT_FALSE(IsClear(PixelAt(play.frame, kBeacon))) << Show(PixelAt(play.frame, kBeacon));
    EXPECT_FALSE(IsClear(PixelAt(play.frame, kKeyHome))) << "the key rotator is home";
}
