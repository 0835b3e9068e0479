/*
 * Drives a particle system through its stored forms (binary stream, byte-swapped stream,
 * conversion by type tree, JSON) and checks that values survive, old layouts convert and bad
 * values are clamped. The usual path is to fill a system, write it, change or reset it, read the
 * bytes back and compare both the fields and a second write. Data of older versions is put
 * together by hand with StoredSystem, which builds a tree and its bytes side by side and feeds
 * them to the converting reader. Writing also corrects the values in memory, so the order of
 * writes and checks matters in several tests. The last tests cover defaults, the byte size of
 * sub-emitter entries and the order in which references are visited.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Tests/Runtime/Objects/ObjectFormSupport.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/TreeByteSwapper.h"

namespace
{
std::vector<uint8_t> Write(ParticleSystem& system)
{
    return WriteObjectForm(system);
}

// Returns what ReadWithOptions reports, which the tests compare with bytes.size(), so a reader
// that stops early or runs past the end fails even if the fields look right. A swapped buffer
// needs both SwappingStreamReader and the swap flag in `options`.
template <class Reader>
size_t Read(ParticleSystem& system, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
{
    return ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) { system.VirtualTransfer(reader); });
}

TypeTree TreeOf(ParticleSystem& system)
{
    return ObjectTypeTree(system);
}

// The tree supplies the width and place of the values to reverse, so it is built from the same
// system that wrote the bytes; a system with another layout would swap the wrong groups of bytes.
std::vector<uint8_t> Swapped(ParticleSystem& system, const std::vector<uint8_t>& bytes)
{
    return SwappedByTree(TreeOf(system), bytes);
}

// Gives the JSON text as a std::string, so it can be compared with EXPECT_EQ and outlive the local
// core::string. Two systems with the same stored values give the same text, which the round trip
// relies on.
std::string JsonOf(ParticleSystem& system)
{
    JsonTransferWriter writer;
    system.Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

// Changes the scalar and the mode and leaves the key curves alone. The polynomial cache is
// refreshed last because it has to match the fields set just before it; a curve edited by hand
// without this step would carry a cache of its former state.
void SetCurve(MinMaxCurve& curve, float scalar, int16_t mode = kMinMaxCurveConstant)
{
    curve.scalar = scalar;
    curve.minMaxState = mode;
    curve.UpdatePolynomialCache();
}

// The modules whose fields the round trip checks through the bytes written again.
void MakeOtherModulesNonDefault(ParticleSystem& system)
{
    ShapeModule& shape = system.GetShapeModule();
    // A reset turns this module on, so off is the value that proves the flag was stored and read.
    shape.enabled = false;
    shape.type = kParticleShapeBoxEdges;
    shape.radius = 2.0f;
    shape.angle = 30.0f;
    shape.length = 6.0f;
    shape.boxX = 2.0f;
    shape.boxY = 3.0f;
    shape.boxZ = 4.0f;
    shape.arc = 90.0f;
    shape.placementMode = 2;
    shape.meshMaterialIndex = 3;
    shape.meshNormalOffset = 0.5f;
    shape.meshScale = 2.0f;
    shape.useMeshMaterialIndex = true;
    shape.useMeshColors = false;
    shape.alignToDirection = true;
    shape.randomDirectionAmount = 0.25f;
    shape.sphericalDirectionAmount = 0.75f;
    // These six modules share one base with three curves. Each axis gets its own scalar and its
    // own mode, so a transfer that mixes up x, y and z, or drops the mode, gives different bytes
    // on the second write.
    for (ParticleAxisCurvesModule* module :
         std::initializer_list<ParticleAxisCurvesModule*>{&system.GetSizeModule(), &system.GetRotationModule(), &system.GetVelocityModule(),
                                                          &system.GetForceModule(), &system.GetSizeBySpeedModule(), &system.GetRotationBySpeedModule()})
    {
        module->enabled = true;
        SetCurve(module->x, 1.5f);
        SetCurve(module->y, 2.5f, kMinMaxCurveRandomBetweenTwoConstants);
        SetCurve(module->z, 3.5f, kMinMaxCurveCurve);
        module->separateAxes = true;
    }
    system.GetVelocityModule().inWorldSpace = true;
    system.GetForceModule().inWorldSpace = true;
    system.GetForceModule().randomizePerFrame = true;
    // The two speed ranges differ from each other in both ends, so reading one module's range into
    // the other would show up.
    system.GetSizeBySpeedModule().range = Vector2f(1.0f, 4.0f);
    system.GetRotationBySpeedModule().range = Vector2f(2.0f, 5.0f);
    system.GetColorModule().enabled = true;
    system.GetColorModule().gradient.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    system.GetColorModule().gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    system.GetColorBySpeedModule().enabled = true;
    system.GetColorBySpeedModule().range = Vector2f(0.5f, 2.0f);
    system.GetColorBySpeedModule().gradient.maxColor = ColorRGBA32(9, 8, 7, 6);
    UVModule& uv = system.GetUVModule();
    uv.enabled = true;
    SetCurve(uv.frameOverTime, 0.5f);
    SetCurve(uv.startFrame, 0.25f, kMinMaxCurveRandomBetweenTwoConstants);
    uv.tilesX = 4;
    uv.tilesY = 3;
    uv.animationType = UVModule::kAnimationSingleRow;
    uv.rowIndex = 2;
    uv.cycles = 3.0f;
    uv.randomRow = false;
    uv.uvChannelMask = 5;
    uv.flipU = 0.5f;
    uv.flipV = 1.0f;
    InheritVelocityModule& inherit = system.GetInheritVelocityModule();
    inherit.enabled = true;
    inherit.m_Mode = InheritVelocityModule::kModeCurrent;
    SetCurve(inherit.m_Curve, -0.5f);
    system.GetExternalForcesModule().enabled = true;
    system.GetExternalForcesModule().multiplier = 3.0f;
    ClampVelocityModule& clamp = system.GetClampVelocityModule();
    clamp.enabled = true;
    SetCurve(clamp.x, 2.0f);
    SetCurve(clamp.magnitude, 4.0f, kMinMaxCurveCurve);
    clamp.separateAxis = true;
    clamp.inWorldSpace = true;
    clamp.dampen = 0.25f;
    NoiseModule& noise = system.GetNoiseModule();
    noise.enabled = true;
    SetCurve(noise.strength, 2.0f);
    SetCurve(noise.strengthY, 3.0f);
    SetCurve(noise.strengthZ, 4.0f);
    noise.separateAxes = true;
    noise.frequency = 1.5f;
    noise.damping = false;
    noise.octaves = 3;
    noise.octaveMultiplier = 0.25f;
    noise.octaveScale = 3.0f;
    noise.quality = 1;
    SetCurve(noise.scrollSpeed, 0.5f);
    SetCurve(noise.remap, 2.0f);
    SetCurve(noise.remapY, 3.0f);
    SetCurve(noise.remapZ, 4.0f);
    noise.remapEnabled = true;
    CollisionModule& collision = system.GetCollisionModule();
    collision.enabled = true;
    collision.type = CollisionModule::kTypeWorld;
    collision.collisionMode = 1;
    SetCurve(collision.m_Dampen, 0.5f);
    SetCurve(collision.m_Bounce, 1.5f);
    SetCurve(collision.m_EnergyLossOnCollision, 0.25f);
    collision.minKillSpeed = 1.0f;
    collision.maxKillSpeed = 50.0f;
    collision.radiusScale = 0.5f;
    // Reversed byte by byte this mask becomes 0xFF00FF00, a different value, so a missed or
    // doubled swap cannot pass unnoticed.
    collision.collidesWith = 0x00FF00FFu;
    collision.maxCollisionShapes = 12;
    collision.quality = CollisionModule::kQualityLow;
    collision.voxelSize = 0.25f;
    collision.collisionMessages = true;
    collision.collidesWithDynamic = false;
    collision.interiorCollisions = false;
    TriggerModule& trigger = system.GetTriggerModule();
    trigger.enabled = true;
    trigger.inside = TriggerModule::kActionCallback;
    trigger.outside = TriggerModule::kActionKill;
    trigger.enter = TriggerModule::kActionCallback;
    trigger.exit = TriggerModule::kActionKill;
    trigger.radiusScale = 2.0f;
    SubModule& sub = system.GetSubModule();
    sub.enabled = true;
    // Index 0 can be used without adding anything, because a new system already holds one
    // sub-emitter entry. The push below makes it two, the count that ExpectNonDefault looks for.
    sub.subEmitters[0].type = kSubEmitterDeath;
    sub.subEmitters[0].properties = kSubEmitterInheritColor | kSubEmitterInheritRotation;
    SubEmitterData second;
    second.type = kSubEmitterCollision;
    second.properties = kSubEmitterInheritSize;
    sub.subEmitters.push_back(second);
    LightsModule& lights = system.GetLightsModule();
    lights.enabled = true;
    lights.ratio = 0.5f;
    lights.randomDistribution = false;
    lights.useParticleColor = false;
    lights.sizeAffectsRange = false;
    lights.alphaAffectsIntensity = false;
    SetCurve(lights.rangeCurve, 2.0f);
    SetCurve(lights.intensityCurve, 3.0f);
    lights.maxLights = 5;
    TrailModule& trail = system.GetTrailModule();
    // The trail's own values follow the same rule as the rest: booleans are set against their
    // defaults where the default is on, such as dieWithParticles, so a flag that is never read
    // stays visibly wrong after a reset.
    trail.enabled = true;
    trail.ratio = 0.5f;
    SetCurve(trail.lifetime, 0.5f);
    trail.minVertexDistance = 0.5f;
    trail.textureMode = 1;
    trail.worldSpace = true;
    trail.dieWithParticles = false;
    trail.sizeAffectsWidth = false;
    trail.sizeAffectsLifetime = true;
    trail.inheritParticleColor = false;
    trail.colorOverLifetime.minMaxState = kMinMaxGradientGradient;
    SetCurve(trail.widthOverTrail, 2.0f);
    trail.colorOverTrail.maxColor = ColorRGBA32(10, 20, 30, 40);
}

// Every stored field of the settings and of every module away from its default.
void MakeNonDefault(ParticleSystem& system)
{
    ParticleSystemMainSettings& settings = system.GetSettings();
    settings.lengthInSec = 3.5f;
    settings.simulationSpeed = 2.0f;
    settings.looping = false;
    // Has to stay off together with looping: a looping system with prewarm gets its start delay
    // replaced by a constant 0, and the 0.25 set below would be lost.
    settings.prewarm = false;
    settings.playOnAwake = false;
    settings.autoRandomSeed = false;
    SetCurve(settings.startDelay, 0.25f);
    settings.moveWithTransform = kParticleSpaceWorld;
    settings.scalingMode = kParticleScalingHierarchy;
    // Not 0, because older stored versions take a seed of 0 as a request for automatic seeding; a
    // plain number keeps the flag and the seed independent here.
    settings.randomSeed = 4242;
    InitialModule& initial = system.GetInitialModule();
    SetCurve(initial.startLifetime, 2.0f, kMinMaxCurveRandomBetweenTwoConstants);
    SetCurve(initial.startSpeed, -3.0f);
    initial.startColor.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    initial.startColor.minColor = ColorRGBA32(10, 20, 30, 40);
    initial.startColor.maxColor = ColorRGBA32(200, 150, 100, 50);
    SetCurve(initial.startSize, 0.5f);
    SetCurve(initial.startSizeY, 0.75f);
    SetCurve(initial.startSizeZ, 1.25f);
    SetCurve(initial.startRotationX, 0.1f);
    SetCurve(initial.startRotationY, 0.2f);
    SetCurve(initial.startRotation, -0.3f);
    SetCurve(initial.gravityModifier, 0.5f);
    initial.randomizeRotationDirection = 0.4f;
    initial.maxNumParticles = 77;
    initial.size3D = true;
    initial.rotation3D = true;
    EmissionModule& emission = system.GetEmissionModule();
    emission.enabled = false;
    SetCurve(emission.rateOverTime, 12.0f);
    SetCurve(emission.rateOverDistance, 3.0f);
    // Fills the unused slots too, since they are stored whatever burstCount says. Slot 3, for
    // example, gets time 1.5 and counts 4 to 13. The minimum stays below the maximum in each slot,
    // so the burst check has nothing to correct.
    for (int i = 0; i < kMaxParticleBursts; ++i)
    {
        emission.burstTime[i] = 0.5f * float(i);
        emission.burstMinCount[i] = i + 1;
        emission.burstMaxCount[i] = 10 + i;
    }
    emission.burstCount = 3;
    MakeOtherModulesNonDefault(system);
}

// Clears the values of the previous read, so that what is found afterwards came from the next one.
// The first sub-emitter entry is an exception: Reset keeps it and drops the ones after it.
void ResetStoredFields(ParticleSystem& system)
{
    system.Reset();
}

// The scalar is compared exactly, not within a tolerance, because each stored form has to return
// the same float, JSON text included.
void ExpectCurve(const MinMaxCurve& curve, float scalar, int16_t mode, const char* what)
{
    EXPECT_EQ(curve.scalar, scalar) << what;
    EXPECT_EQ(curve.minMaxState, mode) << what;
    // A curve that was read or clamped must have its cache rebuilt as well; a right scalar with a
    // stale cache would still be an error.
    EXPECT_TRUE(curve.cacheValid) << what;
}

// Expects the values of MakeNonDefault, so the two must be changed together. `how` names the
// reader in the failure trace, as the same checks run once for each of them.
void ExpectNonDefault(ParticleSystem& system, const std::string& how)
{
    SCOPED_TRACE(how);
    const ParticleSystemMainSettings& settings = system.GetSettings();
    EXPECT_EQ(settings.lengthInSec, 3.5f);
    EXPECT_EQ(settings.simulationSpeed, 2.0f);
    EXPECT_FALSE(settings.looping);
    EXPECT_FALSE(settings.playOnAwake);
    EXPECT_FALSE(settings.autoRandomSeed);
    ExpectCurve(settings.startDelay, 0.25f, kMinMaxCurveConstant, "startDelay");
    EXPECT_EQ(settings.moveWithTransform, kParticleSpaceWorld);
    EXPECT_EQ(settings.scalingMode, kParticleScalingHierarchy);
    EXPECT_EQ(settings.randomSeed, 4242u);
    const InitialModule& initial = system.GetInitialModule();
    // MakeNonDefault never sets this one. The Initial module ends up enabled even when it was
    // switched off before a write, as a later test shows.
    EXPECT_TRUE(initial.enabled);
    ExpectCurve(initial.startLifetime, 2.0f, kMinMaxCurveRandomBetweenTwoConstants, "startLifetime");
    ExpectCurve(initial.startSpeed, -3.0f, kMinMaxCurveConstant, "startSpeed");
    EXPECT_EQ(initial.startColor.minMaxState, kMinMaxGradientRandomBetweenTwoColors);
    EXPECT_EQ(initial.startColor.minColor.GetUInt32(), ColorRGBA32(10, 20, 30, 40).GetUInt32());
    EXPECT_EQ(initial.startColor.maxColor.GetUInt32(), ColorRGBA32(200, 150, 100, 50).GetUInt32());
    ExpectCurve(initial.startSize, 0.5f, kMinMaxCurveConstant, "startSize");
    ExpectCurve(initial.startSizeY, 0.75f, kMinMaxCurveConstant, "startSizeY");
    ExpectCurve(initial.startSizeZ, 1.25f, kMinMaxCurveConstant, "startSizeZ");
    ExpectCurve(initial.startRotationX, 0.1f, kMinMaxCurveConstant, "startRotationX");
    ExpectCurve(initial.startRotationY, 0.2f, kMinMaxCurveConstant, "startRotationY");
    ExpectCurve(initial.startRotation, -0.3f, kMinMaxCurveConstant, "startRotation");
    ExpectCurve(initial.gravityModifier, 0.5f, kMinMaxCurveConstant, "gravityModifier");
    EXPECT_EQ(initial.randomizeRotationDirection, 0.4f);
    EXPECT_EQ(initial.maxNumParticles, 77);
    EXPECT_TRUE(initial.size3D);
    EXPECT_TRUE(initial.rotation3D);
    const EmissionModule& emission = system.GetEmissionModule();
    EXPECT_FALSE(emission.enabled);
    ExpectCurve(emission.rateOverTime, 12.0f, kMinMaxCurveConstant, "rateOverTime");
    ExpectCurve(emission.rateOverDistance, 3.0f, kMinMaxCurveConstant, "rateOverDistance");
    for (int i = 0; i < kMaxParticleBursts; ++i)
    {
        // Exact comparison works because multiples of 0.5 have no rounding error in a float.
        EXPECT_EQ(emission.burstTime[i], 0.5f * float(i)) << i;
        EXPECT_EQ(emission.burstMinCount[i], i + 1) << i;
        EXPECT_EQ(emission.burstMaxCount[i], 10 + i) << i;
    }
    EXPECT_EQ(emission.burstCount, 3);
    // The other modules: a sample here, every field through the bytes written again.
    EXPECT_EQ(system.GetShapeModule().type, kParticleShapeBoxEdges);
    // One entry kept from construction plus the one pushed. Since a reset drops the second,
    // finding two here proves that the reader rebuilt the list.
    EXPECT_EQ(system.GetSubModule().subEmitters.size(), 2u);
    EXPECT_EQ(system.GetSubModule().subEmitters[1].type, kSubEmitterCollision);
    EXPECT_EQ(system.GetCollisionModule().collidesWith, 0x00FF00FFu);
    EXPECT_EQ(system.GetRotationModule().z.minMaxState, kMinMaxCurveCurve);
    EXPECT_EQ(system.GetSizeBySpeedModule().range.y, 4.0f);
    EXPECT_FALSE(system.GetNoiseModule().damping);
    EXPECT_TRUE(system.GetTrailModule().enabled);
}

// The names of the root's children, in stored order, from `first` on.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    // Next moves to the following sibling, so the fields inside a module are not listed, just the
    // module itself.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.emplace_back(child.Name());
    return names;
}

// Looks at direct children of the root and gives the first one with this name. If there is none,
// the result is a null iterator, which has to be tested with IsNull before its node, type or
// children are used.
TypeTreeIterator Child(const TypeTree& tree, const char* name)
{
    TypeTreeIterator child = tree.Root().FirstChild();
    while (!child.IsNull() && std::strcmp(child.Name(), name) != 0)
        child = child.Next();
    return child;
}
} // namespace

using ParticleSystemSerialization = ParticleSystemTest;

// Pins the layout that streamed data depends on: a plain stream carries no names, so moving,
// adding or removing a field here changes what existing bytes mean and calls for a new version and
// a conversion.
TEST_F(ParticleSystemSerialization, TheTreeHoldsTheSettingsThenTheModulesInOrderEachOpeningWithEnabled)
{
    ParticleSystem* system = MakeSystem();
    const TypeTree tree = TreeOf(*system);
    EXPECT_EQ(tree.Root().GetNode().m_Version, ParticleSystem::kClassVersion);
    const std::vector<std::string> expected = {
        "m_GameObject", "lengthInSec", "simulationSpeed", "looping", "prewarm", "playOnAwake", "autoRandomSeed", "startDelay",
        "moveWithTransform", "moveWithCustomTransform", "scalingMode", "randomSeed", "InitialModule", "ShapeModule", "EmissionModule",
        "SizeModule", "RotationModule", "ColorModule", "UVModule", "VelocityModule", "InheritVelocityModule", "ForceModule",
        "ExternalForcesModule", "ClampVelocityModule", "NoiseModule", "SizeBySpeedModule", "RotationBySpeedModule", "ColorBySpeedModule",
        "CollisionModule", "TriggerModule", "SubModule", "LightsModule", "TrailModule"};
    EXPECT_EQ(ChildNames(tree), expected);
    // Index 12 is InitialModule, the first entry after the twelve fields of the component and its
    // settings. The 21 names from there on are modules, whose type name equals their field name.
    for (size_t i = 12; i < expected.size(); ++i)
    {
        const TypeTreeIterator module = Child(tree, expected[i].c_str());
        // ASSERT rather than EXPECT, because the lines after it dereference the iterator and a
        // missing module would give a null one.
        ASSERT_FALSE(module.IsNull());
        EXPECT_STREQ(module.Type(), expected[i].c_str());
        ASSERT_FALSE(module.FirstChild().IsNull());
        EXPECT_STREQ(module.FirstChild().Name(), "enabled");
        EXPECT_STREQ(module.FirstChild().Type(), "bool");
    }
    EXPECT_EQ(Child(tree, "InitialModule").GetNode().m_Version, InitialModule::kVersion);
    EXPECT_EQ(Child(tree, "EmissionModule").GetNode().m_Version, EmissionModule::kVersion);
    EXPECT_STREQ(Child(tree, "startDelay").Type(), "MinMaxCurve");
    // An int in the current layout, though stored data before version 5 held a bool here; the
    // conversion tests below depend on this difference in type.
    EXPECT_STREQ(Child(tree, "moveWithTransform").Type(), "int");
    EXPECT_STREQ(Child(tree, "moveWithCustomTransform").Type(), "PPtr<Transform>");
    // Stored as a signed int, while the tests compare the setting in memory with unsigned values.
    EXPECT_STREQ(Child(tree, "randomSeed").Type(), "int");
}

// Each way of reading starts from the same bytes or text and must end in the same system. The
// reads go into the system that wrote the data, so the game object reference in the bytes still
// belongs to the object that receives it.
TEST_F(ParticleSystemSerialization, ANonDefaultSystemRoundTripsThroughEveryBackEnd)
{
    ParticleSystem* system = MakeSystem();
    MakeNonDefault(*system);
    const std::vector<uint8_t> bytes = Write(*system);
    // Small fields such as bools are padded, so the stream must end on a multiple of four. Without
    // that, an object placed behind it would start unaligned.
    ASSERT_EQ(bytes.size() % 4, 0u);
    // Both the reversed bytes and the tree are taken while the system still holds two
    // sub-emitters, before the loop below resets it.
    const std::vector<uint8_t> reversed = Swapped(*system, bytes);
    const TypeTree tree = TreeOf(*system);
    const std::string json = JsonOf(*system);

    // The entries are callbacks that capture by reference, so nothing is read until the loop calls
    // them, after its reset. The byte buffers, the tree and the JSON text must therefore live as
    // long as this list.
    const std::vector<std::pair<std::string, std::function<void()>>> readers = {
        {"stream", [&] { EXPECT_EQ(Read<StreamReader>(*system, bytes), bytes.size()); }},
        {"swapping", [&] { EXPECT_EQ(Read<SwappingStreamReader>(*system, reversed, kTransferSwapEndianess), reversed.size()); }},
        {"converting", [&] { EXPECT_TRUE(ReadConverted(tree, bytes, *system, "ParticleSystem")); }},
        {"converting by tree", [&] { EXPECT_TRUE(ReadConverted(tree, bytes, *system, "ParticleSystem", 0, nullptr, false)); }},
        {"converting swapped", [&] { EXPECT_TRUE(ReadConverted(tree, reversed, *system, "ParticleSystem", kTransferSwapEndianess)); }},
        {"json",
         [&] {
             JsonTransferReader reader(json.c_str());
             system->Transfer(reader);
         }},
    };
    for (const auto& [how, read] : readers)
    {
        ResetStoredFields(*system);
        // Cleared by hand so that the check below can tell that the read itself set it;
        // MakeNonDefault or an earlier pass may have left it true.
        system->GetState().changedSincePlay = false;
        read();
        // Runs before the second write, because writing corrects the values in memory and could
        // hide a wrong value that the reader left behind.
        ExpectNonDefault(*system, how);
        EXPECT_TRUE(system->GetState().changedSincePlay) << how;
        // Covers the fields that ExpectNonDefault only samples: one value lost or changed by the
        // reader makes the two buffers differ.
        EXPECT_EQ(Write(*system), bytes) << how << ": what is read writes back the same";
        EXPECT_EQ(JsonOf(*system), json) << how;
    }
}

namespace
{
// A stored particle system of an older version, field by field: the tree and its bytes together.
class StoredSystem
{
public:
    // The root is the single node at depth 0 and carries the class version that decides which
    // conversions run. Nodes are kept as a flat list and their depth says whose child they are, so
    // fields must be added in stored order. -1 stands where a leaf gives its size in bytes.
    StoredSystem(int version, bool reversed) : m_Reversed(reversed), m_Bytes(reversed)
    {
        m_Nodes.push_back({0, "ParticleSystem", "Base", -1, 0, false, static_cast<int16_t>(version)});
    }
    // Node and bytes are added in one step, so the tree and the data cannot drift apart. Depth 1
    // makes a field of the system itself; depth 2 makes a field of the module added last.
    // Returning the object lets calls be chained in stored order.
    StoredSystem& Float(const char* name, float value, int depth = 1)
    {
        m_Nodes.push_back({depth, "float", name, 4});
        m_Bytes.Add(value);
        return *this;
    }
    StoredSystem& Int(const char* name, int32_t value, int depth = 1)
    {
        m_Nodes.push_back({depth, "int", name, 4});
        m_Bytes.Add(value);
        return *this;
    }
    StoredSystem& Bool(const char* name, bool value, int depth = 1)
    {
        m_Nodes.push_back({depth, "bool", name, 1, kTransferMetaFlagAlignBytes});
        // One byte for the value, then padding up to four, as the align flag on the node promises.
        // Without the padding the next field would start three bytes earlier than the reader
        // expects.
        m_Bytes.Add(uint8_t(value ? 1 : 0)).AlignTo4();
        return *this;
    }
    // A reference to the object of `instanceID`, stored without file-relative ids.
    StoredSystem& Reference(const char* name, const char* type, int32_t instanceID, int depth = 2)
    {
        // The size of 12 is the sum of the two children, 4 for the file id and 8 for the path id;
        // they sit one level deeper than the reference.
        m_Nodes.push_back({depth, type, name, 12});
        m_Nodes.push_back({depth + 1, "int", "m_FileID", 4});
        m_Nodes.push_back({depth + 1, "SInt64", "m_PathID", 8});
        // The instance id takes the place of the file id and the path id stays 0. The cast is
        // needed to add eight bytes; a plain 0 is an int and would add four, shifting what
        // follows.
        m_Bytes.Add(instanceID).Add(int64_t(0));
        return *this;
    }
    // A module node; its fields follow at depth 2.
    StoredSystem& Module(const char* name, int version)
    {
        // The module has its own version, apart from the root's, and some conversions look at
        // both. The enabled flag is added at once because a module opens with it; it is stored as
        // on, so a module that ends up off was not simply read that way.
        m_Nodes.push_back({1, name, name, -1, 0, false, static_cast<int16_t>(version)});
        return Bool("enabled", true, 2);
    }
    // The tree is built here, after the last field was added. The swap flag has to agree with the
    // order in which m_Bytes was filled, which is why both come from the same constructor
    // argument. Fields of the system that have no node are up to the conversion code.
    void ReadInto(ParticleSystem& system) const
    {
        const TypeTree tree = MakeStoredTreeFrom(m_Nodes);
        const TransferOptions flags = m_Reversed ? kTransferSwapEndianess : 0;
        EXPECT_TRUE(ReadConverted(tree, m_Bytes.Bytes(), system, "ParticleSystem", flags));
    }

private:
    bool m_Reversed;
    std::vector<StoredNode> m_Nodes;
    StoredBytes m_Bytes;
};

// One old layout: `fields` adds what was stored behind lengthInSec, `version` is the class version
// on the root, and `expect` looks at the system after the read. `fields` runs once per byte order
// and must give the same content each time.
struct VersionCase
{
    const char* what;
    std::function<void(StoredSystem&)> fields;
    int version;
    std::function<void(ParticleSystem&)> expect;
};
} // namespace

// Each case stores just the fields it is about, so it also shows what happens to absent ones. Read
// together, the cases show which version ends a conversion: the seed rule stops at 4, while the
// bool for the simulation space is still converted there and gives way to an int in 5.
TEST_F(ParticleSystemSerialization, OlderStoredVersionsConvertTheirFields)
{
    const std::vector<VersionCase> cases = {
        {"version 1: float delay, scaling mode 2, local bool, seed decides auto seeding, legacy inherit velocity",
         [](StoredSystem& s) {
             s.Float("startDelay", 1.5f).Bool("moveWithTransform", true).Int("scalingMode", 0).Int("randomSeed", 1234);
             s.Module("InitialModule", 1).Float("inheritVelocity", 0.8f, 2).Float("gravityModifier", 0.5f, 2);
         },
         1,
         [](ParticleSystem& p) {
             const ParticleSystemMainSettings& settings = p.GetSettings();
             ExpectCurve(settings.startDelay, 1.5f, kMinMaxCurveConstant, "startDelay");
             // The stored 0 is overruled: data of version 1 comes out in the shape mode, while the
             // version 3 case below stores the same 0 and ends in hierarchy mode.
             EXPECT_EQ(settings.scalingMode, kParticleScalingShape);
             // The old bool means "local" when true. The version 3 case stores false and gets
             // world space.
             EXPECT_EQ(settings.moveWithTransform, kParticleSpaceLocal);
             EXPECT_EQ(settings.randomSeed, 1234u);
             // No flag is stored here. A seed other than 0, such as 1234, means the seed was
             // chosen by hand, so automatic seeding goes off.
             EXPECT_FALSE(settings.autoRandomSeed);
             ExpectCurve(p.GetInitialModule().gravityModifier, 0.5f, kMinMaxCurveConstant, "gravity");
             // The old value lived in the Initial module. A value other than 0 moves to the
             // inherit velocity module's curve and turns that module on, which is why a read of
             // one module can change another.
             EXPECT_TRUE(p.GetInheritVelocityModule().enabled);
             EXPECT_EQ(p.GetInheritVelocityModule().m_Curve.scalar, 0.8f);
         }},
        {"version 1 without a start delay: constant 0; a zero inherit velocity leaves its module off",
         [](StoredSystem& s) { s.Module("InitialModule", 1).Float("inheritVelocity", 0.0f, 2); },
         1,
         [](ParticleSystem& p) {
             ExpectCurve(p.GetSettings().startDelay, 0.0f, kMinMaxCurveConstant, "startDelay");
             EXPECT_FALSE(p.GetInheritVelocityModule().enabled);
             ExpectCurve(p.GetInitialModule().gravityModifier, 0.0f, kMinMaxCurveConstant, "absent float gravity");
         }},
        {"version 3: world bool, seed 0 turns automatic seeding on, a version-2 Initial module ignores inherit velocity",
         [](StoredSystem& s) {
             // The stored flag says false, yet the result is true: up to version 3 the seed
             // decides, and 0 means automatic.
             s.Bool("autoRandomSeed", false).Bool("moveWithTransform", false).Int("scalingMode", 0).Int("randomSeed", 0);
             s.Module("InitialModule", 2).Float("inheritVelocity", 0.8f, 2).Float("gravityModifier", -2.0f, 2);
         },
         3,
         [](ParticleSystem& p) {
             EXPECT_EQ(p.GetSettings().moveWithTransform, kParticleSpaceWorld);
             EXPECT_EQ(p.GetSettings().scalingMode, kParticleScalingHierarchy);
             EXPECT_EQ(p.GetSettings().randomSeed, 0u);
             EXPECT_TRUE(p.GetSettings().autoRandomSeed);
             // The value 0.8 is in the data but is left unread, as just version 1 of the module
             // passes it on. Gravity is still converted from a float to a constant curve in
             // version 2.
             EXPECT_EQ(p.GetInitialModule().inheritVelocity, 0.0f);
             EXPECT_FALSE(p.GetInheritVelocityModule().enabled);
             ExpectCurve(p.GetInitialModule().gravityModifier, -2.0f, kMinMaxCurveConstant, "gravity");
         }},
        {"version 3 without a seed: seed 0, automatic seeding",
         [](StoredSystem& s) { s.Bool("autoRandomSeed", false); },
         3,
         [](ParticleSystem& p) {
             // The loop below puts 99 here before the read, so the 0 comes from the conversion and
             // not from a field left alone. That 0 then turns automatic seeding on.
             EXPECT_EQ(p.GetSettings().randomSeed, 0u);
             EXPECT_TRUE(p.GetSettings().autoRandomSeed);
         }},
        {"version 4: the seed and its flag read as stored; the local bool still converts",
         [](StoredSystem& s) { s.Bool("autoRandomSeed", true).Bool("moveWithTransform", true).Int("randomSeed", 77); },
         4,
         [](ParticleSystem& p) {
             EXPECT_EQ(p.GetSettings().randomSeed, 77u);
             // By the older rule a seed of 77 would switch this off; it stays on because from
             // version 4 the stored flag counts.
             EXPECT_TRUE(p.GetSettings().autoRandomSeed);
             EXPECT_EQ(p.GetSettings().moveWithTransform, kParticleSpaceLocal);
         }},
        {"a stored \"speed\" is the simulation speed",
         [](StoredSystem& s) { s.Float("speed", 3.0f); },
         5,
         [](ParticleSystem& p) { EXPECT_EQ(p.GetSettings().simulationSpeed, 3.0f); }},
        {"version 5: the space int as stored; the Initial module's inherit velocity is not read",
         [](StoredSystem& s) {
             // Custom space is a third value that a bool could not hold, so the int must be taken
             // over as it is.
             s.Int("moveWithTransform", kParticleSpaceCustom);
             s.Module("InitialModule", 1).Float("inheritVelocity", 0.8f, 2);
         },
         5,
         [](ParticleSystem& p) {
             EXPECT_EQ(p.GetSettings().moveWithTransform, kParticleSpaceCustom);
             // The module version is 1, as in the first case, but the class version is 5. The move
             // of inherit velocity depends on both, so the module stays off here.
             EXPECT_FALSE(p.GetInheritVelocityModule().enabled);
         }},
    };
    for (const VersionCase& c : cases)
    {
        // The same fields are laid out in both byte orders, because converted values take another
        // path than plain ones and have to be swapped there too.
        for (bool reversed : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (reversed ? " (other byte order)" : ""));
            ParticleSystem* system = MakeSystem();
            // Fields the data lacks keep these.
            system->GetSettings().ResetToDefaults();
            // Starting values that differ from what the seed cases expect, so a conversion that
            // does nothing is noticed: 99 is no expected seed, and the flag is off where several
            // cases want it on.
            system->GetSettings().randomSeed = 99;
            system->GetSettings().autoRandomSeed = false;
            system->GetSettings().scalingMode = kParticleScalingHierarchy;
            StoredSystem stored(c.version, reversed);
            // A plain field ahead of the converted ones. It is checked for each case to show that
            // ordinary reading goes on working beside the conversions.
            stored.Float("lengthInSec", 2.0f);
            c.fields(stored);
            stored.ReadInto(*system);
            EXPECT_EQ(system->GetSettings().lengthInSec, 2.0f);
            c.expect(*system);
        }
    }
}

// Old emission data had one rate and a kind that said what it was measured against; the current
// module has two rates. The class version is current here, so the module's own version alone
// starts the conversion.
TEST_F(ParticleSystemSerialization, OlderEmissionLayoutsConvertTheirRateAndBursts)
{
    struct EmissionCase
    {
        const char* what;
        int version;
        bool hasKind;
        int kind;
        float expectedRateOverTime;
        float expectedRateOverDistance;
        int expectedBurstCount;
        int expectedMaxCount0;
    };
    // In the expected columns, kind 0 keeps the rate over time and both bursts, and kind 1 keeps
    // the rate over distance and sets the burst count to 0. The maximum of slot 0 is 5 in version
    // 1, a copy of the minimum, and the stored 9 in version 2.
    const EmissionCase cases[] = {
        {"version 1 over time: the maximum counts are the minimum ones", 1, true, 0, 7.0f, 0.0f, 2, 5},
        {"version 2 over distance: the rate moves, the bursts go", 2, true, 1, 0.0f, 7.0f, 0, 9},
        {"version 2 without a kind: over time", 2, false, 0, 7.0f, 0.0f, 2, 9},
    };
    for (const EmissionCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = MakeSystem();
        StoredSystem stored(ParticleSystem::kClassVersion, false);
        stored.Module("EmissionModule", c.version);
        // Left out, not stored as 0, so the last case tests an absent field; it has to behave like
        // kind 0.
        if (c.hasKind)
            stored.Int("m_Type", c.kind, 2);
        // The old rate curve is not stored here: a scalar read into a curve is the curve's own test.
        stored.Int("cnt0", 5, 2).Int("cntmax0", 9, 2).Int("m_BurstCount", 2, 2);
        // Both rates start at 7, so a 0 afterwards can only come from the conversion.
        system->GetEmissionModule().rateOverTime.scalar = 7.0f;
        system->GetEmissionModule().rateOverDistance.scalar = 7.0f;
        // The rate that the kind names keeps its scalar (no "rate" stored); the other one becomes 0.
        stored.ReadInto(*system);
        const EmissionModule& emission = system->GetEmissionModule();
        EXPECT_EQ(emission.rateOverTime.scalar, c.expectedRateOverTime);
        EXPECT_EQ(emission.rateOverDistance.scalar, c.expectedRateOverDistance);
        // Dropping the bursts means setting the count to 0. The slots themselves are still filled,
        // so the checks on slot 0 below hold for the distance case too.
        EXPECT_EQ(emission.burstCount, c.expectedBurstCount);
        EXPECT_EQ(emission.burstMinCount[0], 5);
        EXPECT_EQ(emission.burstMaxCount[0], c.expectedMaxCount0);
    }
}

namespace
{
// `set` puts values in place that the checks should correct. `expect` runs twice, once after
// writing and once after reading back, so it must describe a result that is the same for both.
struct CheckCase
{
    const char* what;
    std::function<void(ParticleSystem&)> set;
    std::function<void(ParticleSystem&)> expect;
};
} // namespace

// The checks run on both sides of a transfer, and the clamped values are exact, so each case names
// the limit itself: 0.1 and 100000 for the length, 0 and 100 for the simulation speed.
TEST_F(ParticleSystemSerialization, ValueChecksClampWhatIsWrittenAndRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<CheckCase> cases = {
        {"length 0 and speed 250", [](ParticleSystem& p) { p.GetSettings().lengthInSec = 0.0f; p.GetSettings().simulationSpeed = 250.0f; },
         [](ParticleSystem& p) { EXPECT_EQ(p.GetSettings().lengthInSec, 0.1f); EXPECT_EQ(p.GetSettings().simulationSpeed, 100.0f); }},
        {"length 1e9 and speed -1", [](ParticleSystem& p) { p.GetSettings().lengthInSec = 1e9f; p.GetSettings().simulationSpeed = -1.0f; },
         [](ParticleSystem& p) { EXPECT_EQ(p.GetSettings().lengthInSec, 100000.0f); EXPECT_EQ(p.GetSettings().simulationSpeed, 0.0f); }},
        {"a negative delay curve keeps its shape, only its scalar is clamped",
         [](ParticleSystem& p) { SetCurve(p.GetSettings().startDelay, -2.0f, kMinMaxCurveCurve); },
         [](ParticleSystem& p) { ExpectCurve(p.GetSettings().startDelay, 0.0f, kMinMaxCurveCurve, "startDelay"); }},
        {"prewarm without looping is off",
         [](ParticleSystem& p) { p.GetSettings().looping = false; p.GetSettings().prewarm = true; SetCurve(p.GetSettings().startDelay, 2.0f); },
         [](ParticleSystem& p) { EXPECT_FALSE(p.GetSettings().prewarm); EXPECT_EQ(p.GetSettings().startDelay.scalar, 2.0f); }},
        {"prewarm with looping drops the delay",
         [](ParticleSystem& p) { p.GetSettings().looping = true; p.GetSettings().prewarm = true; SetCurve(p.GetSettings().startDelay, 2.0f, kMinMaxCurveCurve); },
         [](ParticleSystem& p) { EXPECT_TRUE(p.GetSettings().prewarm); ExpectCurve(p.GetSettings().startDelay, 0.0f, kMinMaxCurveConstant, "startDelay"); }},
        {"Initial: lifetime 0, negative sizes, -5 particles, rotation direction 2",
         [](ParticleSystem& p) {
             InitialModule& m = p.GetInitialModule();
             SetCurve(m.startLifetime, 0.0f);
             SetCurve(m.startSize, -1.0f);
             SetCurve(m.startSizeY, -1.0f);
             // Goes beyond the upper limit where its two neighbours go below the lower one, so the
             // three sizes together test both ends of the range.
             SetCurve(m.startSizeZ, 1e9f);
             m.maxNumParticles = -5;
             m.randomizeRotationDirection = 2.0f;
         },
         [](ParticleSystem& p) {
             const InitialModule& m = p.GetInitialModule();
             // The lower limit is 0.05 rather than 0, so a particle never gets a lifetime of zero.
             // The sizes and the particle count may go down to 0.
             ExpectCurve(m.startLifetime, 0.05f, kMinMaxCurveConstant, "startLifetime");
             EXPECT_EQ(m.startSize.scalar, 0.0f);
             EXPECT_EQ(m.startSizeY.scalar, 0.0f);
             EXPECT_EQ(m.startSizeZ.scalar, 100000.0f);
             EXPECT_EQ(m.maxNumParticles, 0);
             EXPECT_EQ(m.randomizeRotationDirection, 1.0f);
         }},
        {"Initial: speed and gravity within +-100000, rotations free, a NaN scalar kept",
         [nan](ParticleSystem& p) {
             InitialModule& m = p.GetInitialModule();
             SetCurve(m.startSpeed, -1e6f);
             SetCurve(m.gravityModifier, 1e6f);
             SetCurve(m.startRotation, -1e6f);
             // Comparisons with NaN are false, so whether a clamp keeps or replaces it depends on
             // how the comparison is written. Here it is kept; the emission case below expects its
             // NaN rate and NaN burst time to become 0.
             SetCurve(m.startLifetime, nan);
             m.randomizeRotationDirection = -1.0f;
         },
         [](ParticleSystem& p) {
             const InitialModule& m = p.GetInitialModule();
             EXPECT_EQ(m.startSpeed.scalar, -100000.0f);
             EXPECT_EQ(m.gravityModifier.scalar, 100000.0f);
             EXPECT_EQ(m.startRotation.scalar, -1e6f);
             EXPECT_TRUE(std::isnan(m.startLifetime.scalar));
             EXPECT_EQ(m.randomizeRotationDirection, 0.0f);
         }},
        {"Emission: negative and NaN rates, used bursts ordered, unused slots as they are",
         [nan](ParticleSystem& p) {
             EmissionModule& m = p.GetEmissionModule();
             SetCurve(m.rateOverTime, -4.0f);
             SetCurve(m.rateOverDistance, nan);
             m.burstCount = 2;
             m.burstTime[0] = nan;
             m.burstTime[1] = -1.0f;
             // The minimum is corrected first, from -3 to 0, and the maximum of -9 is then raised
             // to that minimum and becomes 0.
             m.burstMinCount[0] = -3;
             m.burstMaxCount[0] = -9;
             // Neither count is negative, but they are in the wrong order. The maximum is raised
             // from 2 to 8; the minimum is left alone.
             m.burstMinCount[1] = 8;
             m.burstMaxCount[1] = 2;
             // Slot 2 is not in use with a burst count of 2, so its -1 has to survive the check.
             m.burstMinCount[2] = -1;
         },
         [](ParticleSystem& p) {
             const EmissionModule& m = p.GetEmissionModule();
             ExpectCurve(m.rateOverTime, 0.0f, kMinMaxCurveConstant, "rateOverTime");
             EXPECT_EQ(m.rateOverDistance.scalar, 0.0f);
             EXPECT_EQ(m.burstTime[0], 0.0f);
             EXPECT_EQ(m.burstTime[1], 0.0f);
             EXPECT_EQ(m.burstMinCount[0], 0);
             EXPECT_EQ(m.burstMaxCount[0], 0);
             EXPECT_EQ(m.burstMaxCount[1], 8);
             EXPECT_EQ(m.burstMinCount[2], -1);
         }},
        {"Emission: a burst count of 9 checks the four slots and is kept",
         [](ParticleSystem& p) {
             EmissionModule& m = p.GetEmissionModule();
             // More bursts than there are slots. The check must stop at the last slot instead of
             // running past the arrays: slot 3 is corrected, and the count itself stays 9.
             m.burstCount = 9;
             m.burstMinCount[3] = -1;
         },
         [](ParticleSystem& p) {
             EXPECT_EQ(p.GetEmissionModule().burstCount, 9);
             EXPECT_EQ(p.GetEmissionModule().burstMinCount[3], 0);
         }},
    };
    for (const CheckCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = MakeSystem();
        c.set(*system);
        const std::vector<uint8_t> bytes = Write(*system);
        // Writing checks the values in memory too, after they were written as they were.
        c.expect(*system);
        // Read back into the writer itself: the bytes hold the unchecked values.
        ResetStoredFields(*system);
        EXPECT_EQ(Read<StreamReader>(*system, bytes), bytes.size());
        c.expect(*system);
    }
}

// The order inside a write is to store first and correct afterwards. Data on disk can therefore
// hold out-of-range values, and a reader must not count on the writer having clamped them.
TEST_F(ParticleSystemSerialization, WritingKeepsTheUncheckedValueInTheDataAndTheInitialModuleEnabled)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().lengthInSec = 0.01f;
    system->GetInitialModule().enabled = false;
    const std::vector<uint8_t> bytes = Write(*system);
    EXPECT_EQ(system->GetSettings().lengthInSec, 0.1f);
    EXPECT_TRUE(system->GetInitialModule().enabled);
    system->GetSettings().ValidateProperties();
    float stored = 0.0f;
    // The component's game object reference comes first: an instance id of 4 bytes and a path id of 8.
    std::memcpy(&stored, bytes.data() + 12, sizeof(stored));
    EXPECT_EQ(stored, 0.01f);
}

// Several old modules are stored one after another in a single system, so a conversion that loses
// its place in one module would break the next.
TEST_F(ParticleSystemSerialization, OlderModuleLayoutsConvertTheirFields)
{
    for (bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "other byte order" : "this byte order");
        ParticleSystem* system = MakeSystem();
        // Neither 0 nor 1, the two results the old flag can lead to, so a field left untouched
        // would show as 0.5.
        system->GetShapeModule().randomDirectionAmount = 0.5f;
        StoredSystem stored(ParticleSystem::kClassVersion, reversed);
        stored.Module("ShapeModule", 2).Bool("randomDirection", false, 2);
        // No collision mode is stored, which makes this a 3D world collision. There the stored 0.7
        // is replaced by the minimum radius scale, while the float bounce becomes a constant
        // curve.
        stored.Module("CollisionModule", 1).Int("type", CollisionModule::kTypeWorld, 2).Float("bounce", 1.5f, 2).Float("radiusScale", 0.7f, 2);
        stored.Module("SubModule", 1);
        stored.ReadInto(*system);
        EXPECT_EQ(system->GetShapeModule().randomDirectionAmount, 0.0f);
        const CollisionModule& collision = system->GetCollisionModule();
        ExpectCurve(collision.m_Bounce, 1.5f, kMinMaxCurveConstant, "bounce");
        ExpectCurve(collision.m_Dampen, 0.0f, kMinMaxCurveConstant, "missing dampen");
        EXPECT_EQ(collision.radiusScale, CollisionModule::kMinRadiusScale) << "version 2 and lower: 3D world collision";
        // ASSERT because the next line reads entry 0. The list is not left empty: when no old
        // reference is found it gets one entry that refers to nothing.
        ASSERT_EQ(system->GetSubModule().subEmitters.size(), 1u) << "no old emitters: the null entry";
        EXPECT_EQ(system->GetSubModule().subEmitters[0].emitter.GetInstanceID(), 0);
    }

    // A version-2 shape without the flag emits in random directions.
    ParticleSystem* system = MakeSystem();
    StoredSystem stored(ParticleSystem::kClassVersion, false);
    stored.Module("ShapeModule", 2).Float("radius", 3.0f, 2);
    // Also an old version with world collision, but mode 1 makes it 2D. Compared with the loop
    // above, this shows that the replacement of the radius scale depends on the mode too.
    stored.Module("CollisionModule", 2).Int("type", CollisionModule::kTypeWorld, 2).Int("collisionMode", 1, 2).Float("radiusScale", 0.7f, 2);
    stored.ReadInto(*system);
    EXPECT_EQ(system->GetShapeModule().randomDirectionAmount, 1.0f);
    EXPECT_EQ(system->GetShapeModule().radius, 3.0f);
    EXPECT_EQ(system->GetCollisionModule().radiusScale, 0.7f) << "2D world collision keeps its radius";
}

// Old data had fixed fields, two for each kind of event; now there is a list whose entries carry
// their type. The order of the entries and the type given to each come from the names of the old
// fields.
TEST_F(ParticleSystemSerialization, OldSubEmitterFieldsBecomeEntriesPairByPair)
{
    // Three separate systems give three instance ids, so the comparison of ids below also shows
    // the order of the entries.
    ParticleSystem* a = MakeSystem("A");
    ParticleSystem* b = MakeSystem("B");
    ParticleSystem* c = MakeSystem("C");
    struct Expected
    {
        ParticleSystem* emitter;
        int type;
    };
    const struct
    {
        std::vector<std::pair<const char*, ParticleSystem*>> stored;
        std::vector<Expected> entries;
    } cases[] = {
        {{{"subEmitterBirth", a}, {"subEmitterDeath1", b}}, {{a, kSubEmitterBirth}, {b, kSubEmitterDeath}}},
        // Within a pair the first field comes first; a null reference in a pair is skipped.
        {{{"subEmitterBirth", nullptr}, {"subEmitterBirth1", b}, {"subEmitterCollision", c}, {"subEmitterCollision1", a}},
         {{b, kSubEmitterBirth}, {c, kSubEmitterCollision}, {a, kSubEmitterCollision}}},
        {{{"subEmitterDeath", c}, {"subEmitterDeath1", c}}, {{c, kSubEmitterDeath}, {c, kSubEmitterDeath}}},
    };
    for (const auto& k : cases)
    {
        ParticleSystem* system = MakeSystem();
        // Whatever the list held goes.
        system->GetSubModule().subEmitters.push_back({c, kSubEmitterBirth, kSubEmitterInheritColor});
        StoredSystem stored(ParticleSystem::kClassVersion, false);
        stored.Module("SubModule", 1);
        // Fields that a case does not name are absent from the tree, which is different from a
        // null reference, stored as id 0. Both lead to no entry.
        for (const auto& [name, emitter] : k.stored)
            stored.Reference(name, "PPtr<ParticleSystem>", emitter != nullptr ? emitter->GetInstanceID() : 0);
        stored.ReadInto(*system);
        const dynamic_array<SubEmitterData>& entries = system->GetSubModule().subEmitters;
        // Must hold before the loop indexes both lists. The last case expects 2 although both
        // fields name the same system: duplicates are kept.
        ASSERT_EQ(entries.size(), k.entries.size()) << k.stored.front().first;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ(entries[i].emitter.GetInstanceID(), k.entries[i].emitter->GetInstanceID()) << i;
            EXPECT_EQ(entries[i].type, k.entries[i].type) << i;
            // The old fields held just a reference, so nothing is inherited after the conversion.
            EXPECT_EQ(entries[i].properties, 0) << i;
        }
    }
}

// The sum is 4 for the file id, 8 for the path id, 4 for the type and 4 for the properties.
// Padding or a new field in the entry would shift streamed data, and this test would notice.
TEST_F(ParticleSystemSerialization, EachSubEmitterEntryStreamsAsTwentyBytes)
{
    ParticleSystem* system = MakeSystem();
    // Measured with the single entry of a new system, so the difference below is due to the added
    // entries alone.
    const size_t one = Write(*system).size();
    // File id, path id, type and properties, with no padding between them or after the list.
    system->GetSubModule().subEmitters.push_back({system, kSubEmitterDeath, kSubEmitterInheritSize});
    // A null reference takes as much room as a real one, so two entries add 40 bytes.
    system->GetSubModule().subEmitters.push_back({nullptr, kSubEmitterCollision, 0});
    EXPECT_EQ(Write(*system).size(), one + 2 * 20);
}

// Construction and Reset must lead to the same defaults. The changed system had values away from
// them first, so a field that Reset forgets still holds its old value and fails.
TEST_F(ParticleSystemSerialization, ANewSystemHoldsTheDefaultsAndAResetRestoresThem)
{
    ParticleSystem* fresh = MakeSystem();
    ParticleSystem* changed = MakeSystem();
    MakeNonDefault(*changed);
    changed->Reset();
    for (ParticleSystem* system : {fresh, changed})
    {
        SCOPED_TRACE(system == fresh ? "new" : "after a reset");
        // MakeSystem changes these for the other tests; the rest is the construction's.
        if (system == changed)
        {
            const ParticleSystemMainSettings& settings = system->GetSettings();
            EXPECT_EQ(settings.lengthInSec, 5.0f);
            EXPECT_TRUE(settings.looping);
            EXPECT_TRUE(settings.playOnAwake);
            EXPECT_TRUE(settings.autoRandomSeed);
            EXPECT_EQ(settings.moveWithTransform, kParticleSpaceLocal);
            EXPECT_EQ(settings.scalingMode, kParticleScalingLocal);
            ExpectCurve(settings.startDelay, 0.0f, kMinMaxCurveConstant, "startDelay");
            const InitialModule& initial = system->GetInitialModule();
            ExpectCurve(initial.startLifetime, 5.0f, kMinMaxCurveConstant, "startLifetime");
            ExpectCurve(initial.startSpeed, 5.0f, kMinMaxCurveConstant, "startSpeed");
            EXPECT_EQ(initial.startColor.minMaxState, kMinMaxGradientColor);
            EXPECT_EQ(initial.maxNumParticles, 1000);
            EXPECT_FALSE(initial.size3D);
            ExpectCurve(system->GetEmissionModule().rateOverTime, 10.0f, kMinMaxCurveConstant, "rateOverTime");
            // The slots have default counts even though no burst is in use; MakeNonDefault had put
            // 3 here, so 30 shows that the unused slots are reset as well.
            EXPECT_EQ(system->GetEmissionModule().burstMinCount[2], 30);
            EXPECT_EQ(system->GetEmissionModule().burstCount, 0);
            EXPECT_TRUE(system->GetEmissionModule().enabled);
            EXPECT_TRUE(system->GetShapeModule().enabled);
            EXPECT_EQ(system->GetShapeModule().type, kParticleShapeConeBase);
            EXPECT_EQ(system->GetShapeModule().arc, 360.0f);
        }
        EXPECT_FALSE(system->GetSizeModule().enabled);
        EXPECT_EQ(system->GetSizeModule().x.minMaxState, kMinMaxCurveCurve);
        // The default size curve is in curve mode but has no effect: it gives 1 here, so turning
        // the module on leaves the size as it was.
        EXPECT_FLOAT_EQ(system->GetSizeModule().x.Evaluate(0.3f, 0.0f), 1.0f);
        EXPECT_EQ(system->GetRotationModule().z.scalar, RotationModule::kDefaultSpeed);
        EXPECT_EQ(system->GetRotationModule().x.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(system->GetColorModule().gradient.minMaxState, kMinMaxGradientGradient);
        const UVModule& uv = system->GetUVModule();
        EXPECT_FALSE(uv.enabled);
        // With 4 frames, 0.9999 * 4 is 3.9996, still within the last frame, index 3. A full 1.0
        // would give 4, one past the end.
        EXPECT_FLOAT_EQ(uv.frameOverTime.Evaluate(1.0f, 0.0f), 0.9999f) << "the last frame, not the wrap";
        // -1 has every bit set, so the default covers all channels.
        EXPECT_EQ(uv.uvChannelMask, -1);
        EXPECT_TRUE(uv.randomRow);
        EXPECT_EQ(system->GetVelocityModule().x.scalar, 0.0f);
        EXPECT_EQ(system->GetExternalForcesModule().multiplier, 1.0f);
        EXPECT_EQ(system->GetClampVelocityModule().dampen, 1.0f);
        EXPECT_FALSE(system->GetClampVelocityModule().separateAxis);
        const NoiseModule& noise = system->GetNoiseModule();
        EXPECT_EQ(noise.quality, NoiseModule::kQuality3D);
        // The keys of a straight line from -1 to 1; a reset keeps the scalar.
        EXPECT_EQ(noise.remap.minMaxState, kMinMaxCurveCurve);
        ASSERT_EQ(noise.remap.maxCurve.GetKeyCount(), 2);
        EXPECT_EQ(noise.remap.maxCurve.GetKey(0).value, -1.0f);
        // The slope is the rise of 2 over a time of 1. At 0.25 the curve is then -1 + 2 * 0.25 =
        // -0.5, the value checked below.
        EXPECT_EQ(noise.remap.maxCurve.GetKey(0).outSlope, 2.0f);
        EXPECT_EQ(noise.remap.maxCurve.GetKey(1).inSlope, 2.0f);
        EXPECT_FLOAT_EQ(noise.remap.maxCurve.Evaluate(0.25f), -0.5f);
        EXPECT_EQ(system->GetSizeBySpeedModule().range.y, 1.0f);
        EXPECT_EQ(system->GetColorBySpeedModule().range.x, 0.0f);
        const CollisionModule& collision = system->GetCollisionModule();
        EXPECT_EQ(collision.m_Bounce.scalar, 1.0f);
        EXPECT_EQ(collision.maxKillSpeed, 10000.0f);
        EXPECT_EQ(collision.collidesWith, 0xFFFFFFFFu);
        EXPECT_TRUE(collision.interiorCollisions);
        EXPECT_EQ(system->GetTriggerModule().inside, TriggerModule::kActionKill);
        ASSERT_GE(system->GetSubModule().subEmitters.size(), 1u);
        EXPECT_EQ(system->GetLightsModule().maxLights, LightsModule::kDefaultMaxLights);
        EXPECT_EQ(system->GetTrailModule().minVertexDistance, 0.2f);
        EXPECT_TRUE(system->GetTrailModule().dieWithParticles);
        for (bool on : {system->GetSizeModule().enabled, system->GetCollisionModule().enabled, system->GetTrailModule().enabled,
                        system->GetSubModule().enabled, system->GetNoiseModule().enabled, system->GetUVModule().enabled})
            EXPECT_FALSE(on);
    }
    // A reset keeps the first sub-emitter entry and drops the rest.
    ASSERT_EQ(changed->GetSubModule().subEmitters.size(), 1u);
    // MakeNonDefault gave entry 0 this type, so it also shows that Reset leaves the content of the
    // kept entry alone.
    EXPECT_EQ(changed->GetSubModule().subEmitters[0].type, kSubEmitterDeath);
    EXPECT_EQ(fresh->GetSubModule().subEmitters.size(), 1u);
}

namespace
{
// Records every id it sees, in order, and remaps the test's made-up ids (from 900000 on) to id + 1000;
// real objects keep theirs.
constexpr int32_t kFakeIDs = 900000;

class RecordingIDs : public GenerateIDFunctor
{
public:
    // Stores the id as it was before remapping; the returned id is what ends up in the reference.
    // That lets the test check the order of visits by `seen` and the result by the objects'
    // fields.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        // Works as long as real instance ids stay below 900000, since a real id above that would
        // be changed and counted as one of the test's own.
        return instanceID >= kFakeIDs ? instanceID + 1000 : instanceID;
    }
    std::vector<int32_t> seen;
};

} // namespace

// References must come up in the order of the stored fields. The ids 11 to 16 rise in that order,
// so a module that is skipped or visited out of turn shows in the list.
TEST_F(ParticleSystemSerialization, TheRemapperVisitsTheCustomTransformThenEachModulesReferencesInModuleOrder)
{
    ParticleSystem* system = MakeSystem();
    system->GetSettings().moveWithCustomTransform = PPtr<Transform>(kFakeIDs + 11);
    system->GetShapeModule().meshRenderer = PPtr<MeshRenderer>(kFakeIDs + 12);
    // Just one slot of the array is set here, and the same goes for the trigger shapes; the empty
    // slots carry id 0 and fall out in the filter below.
    system->GetCollisionModule().planes[0] = PPtr<Transform>(kFakeIDs + 13);
    system->GetTriggerModule().collisionShapes[5] = PPtr<Tavix::Component>(kFakeIDs + 14);
    system->GetSubModule().subEmitters[0].emitter = PPtr<ParticleSystem>(kFakeIDs + 15);
    system->GetLightsModule().light = PPtr<Light>(kFakeIDs + 16);
    RecordingIDs functor;
    PPtrRemapper remapper(0, 1);
    // The remapper is given a pointer, so the functor has to be set before the transfer and stay
    // alive until it ends.
    remapper.SetGenerateIDFunctor(&functor);
    system->VirtualTransfer(remapper);
    std::vector<int32_t> references;
    // The transfer also reports ids the test did not make up, such as that of the game object, so
    // those are dropped before the order is compared.
    for (int32_t id : functor.seen)
        if (id >= kFakeIDs)
            references.push_back(id - kFakeIDs);
    EXPECT_EQ(references, (std::vector<int32_t>{11, 12, 13, 14, 15, 16}));
    // The made-up id 900011 was raised by 1000 to 901011, which is kFakeIDs + 1011. This proves
    // that the new id was written back into the field and not just reported.
    EXPECT_EQ(system->GetSettings().moveWithCustomTransform.GetInstanceID(), kFakeIDs + 1011);
    EXPECT_EQ(system->GetLightsModule().light.GetInstanceID(), kFakeIDs + 1016);
}
