#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ObjectDestruction.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"

namespace
{
namespace fs = std::filesystem;
} // namespace

// The bundled level's clips, built from their JSON and loaded with the level: the plain one as
// written, the compressed one with its rotation curve stored packed and read back decompressed.
TEST(ContentAnimation, TheLevelsClipsLoadWithTheirCurvesEventsAndBindings)
{
    const fs::path folder = fs::temp_directory_path() / ("tavix-content-animation-" + std::to_string(getpid()));
    fs::remove_all(folder);
    std::string error;
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (folder / "Out").string(), true, error)) << error;

    SetCurrentDirectory(core::ToCore((folder / "Out").string()));
    CreatePersistentManager();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    auto* spin = DynamicObjectCast<AnimationClip>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID("level0", 11)));
    auto* bounce = DynamicObjectCast<AnimationClip>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID("level0", 12)));
    ASSERT_TRUE(spin != nullptr && bounce != nullptr);

    EXPECT_STREQ(spin->GetName(), "TileSpin");
    EXPECT_TRUE(spin->IsLegacy());
    EXPECT_FALSE(spin->IsCompressed());
    EXPECT_EQ(spin->GetSampleRate(), 30.0f);
    EXPECT_EQ(spin->GetWrapMode(), 2);
    ASSERT_EQ(spin->GetRotationCurves().size(), 1u);
    const AnimationCurveQuaternion& rotation = spin->GetRotationCurves()[0].curve;
    ASSERT_EQ(rotation.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(rotation.GetKey(1).value.y, 0.7071068f);
    ASSERT_EQ(spin->GetPositionCurves().size(), 1u);
    EXPECT_EQ(spin->GetPositionCurves()[0].curve.GetKey(0).outSlope.y, 2.0f);
    ASSERT_EQ(spin->GetFloatCurves().size(), 1u);
    EXPECT_EQ(spin->GetFloatCurves()[0].attribute, "m_Color.a");
    EXPECT_FLOAT_EQ(spin->GetFloatCurves()[0].curve.Evaluate(0.5f), 0.75f);
    EXPECT_EQ(spin->GetBounds().m_Extent.y, 0.5f);
    ASSERT_EQ(spin->GetBindingConstant().genericBindings.size(), 1u);
    EXPECT_EQ(spin->GetBindingConstant().genericBindings[0].path, 1046397131u);
    ASSERT_EQ(spin->GetEvents().size(), 1u);
    EXPECT_EQ(spin->GetEvents()[0].functionName, "OnHalfTurn");
    EXPECT_EQ(spin->GetEvents()[0].intParameter, 1);

    EXPECT_TRUE(bounce->IsCompressed());
    ASSERT_EQ(bounce->GetRotationCurves().size(), 1u);
    const AnimationCurveQuaternion& packed = bounce->GetRotationCurves()[0].curve;
    ASSERT_EQ(packed.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(packed.GetKey(1).time, 0.25f);
    EXPECT_NEAR(packed.GetKey(1).value.x, 0.3826834f, 4e-3f);
    EXPECT_EQ(packed.m_PostInfinity, 1);
    EXPECT_EQ(bounce->GetRotationCurves()[0].path, "Tile");
    ASSERT_EQ(bounce->GetScaleCurves().size(), 1u);
    EXPECT_FLOAT_EQ(bounce->GetScaleCurves()[0].curve.GetKey(1).value.y, 0.8f);

    DestroyAndFreeObject(spin);
    DestroyAndFreeObject(bounce);
    DestroyPersistentManager();
    ResetCurrentDirectory();
    fs::remove_all(folder);
}

// The level's Animation on the board plays the spin clip onto the tile below it.
TEST(ContentAnimation, TheLevelsAnimationComponentMovesItsTile)
{
    const fs::path folder = fs::temp_directory_path() / ("tavix-content-legacy-" + std::to_string(getpid()));
    fs::remove_all(folder);
    std::string error;
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (folder / "Out").string(), true, error)) << error;

    SetCurrentDirectory(core::ToCore((folder / "Out").string()));
    CreatePersistentManager();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    auto* animation = DynamicObjectCast<Animation>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID("level0", 7100)));
    ASSERT_NE(animation, nullptr);
    EXPECT_STREQ(animation->GetClip()->GetName(), "TileSpin");
    ASSERT_EQ(animation->GetStateCount(), 2);
    GameObject* board = animation->GetGameObjectPtr();
    ASSERT_NE(board, nullptr);
    Transform* tile = board->FindTransform()->FindDescendantByPath("Tile", false);
    ASSERT_NE(tile, nullptr);

    AnimationState* spin = animation->GetState("TileSpin");
    animation->Play(*spin, Animation::kPlayAllLayers);
    spin->SetLastTime(0.0);
    animation->UpdateAnimation(0.5);
    // Half-way: a quarter turn about y, lifted by the Hermite arch of slopes 2 and -2 (0.5).
    EXPECT_NEAR(tile->GetLocalRotation().y, 0.7071068f, 1e-4f);
    EXPECT_NEAR(tile->GetLocalPosition().y, 0.5f, 1e-4f);
    EXPECT_NEAR(tile->GetLocalPosition().x, 0.0f, 1e-4f);
    animation->UpdateAnimation(1.25); // loops to 0.25
    EXPECT_NEAR(spin->GetWrappedTime(), 0.25f, 1e-5f);

    AnimationClip* clips[2] = {animation->GetClips()[0], animation->GetClips()[1]};
    DestroyObjectChecked(board, true);
    for (AnimationClip* clip : clips)
        DestroyAndFreeObject(clip);
    DestroyPersistentManager();
    ResetCurrentDirectory();
    fs::remove_all(folder);
}
