// Quality levels: the built-in table, the clamps, the level chosen from the preference, what a level
// pushes into the texture system and the LOD selection manager, and the stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Meshes/LODSelectionManager.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Checks quality settings by building the object in memory, driving its load steps by hand and
// reading back the levels, the current index and the values pushed into global state. Each test
// gets its own QualitySettings and calls Reset when it needs the six built-in levels. The graphics
// preference and the texture state live outside that object, so the fixture removes the preference
// before and after each test and puts the texture state back at the end. The last tests turn
// settings into bytes and read them back, either directly or through a type tree that describes
// older data.
class QualityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = NewObject<QualitySettings>();
        UserDefaults::Standard().RemoveKey(kGraphicsQualityPreference);
    }
    void TearDown() override
    {
        UserDefaults::Standard().RemoveKey(kGraphicsQualityPreference);
        DestroyAndFreeObject(m_Settings);
        // ApplySettings writes static state of Texture that outlives m_Settings, so destroying the
        // object is not enough to undo it.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisotropicFilteringMode(1, false);
    }
    QualitySettings* m_Settings = nullptr;
};
} // namespace

TEST_F(QualityTest, ResetGivesTheSixBuiltinLevels)
{
    m_Settings->Reset();
    ASSERT_EQ(m_Settings->GetLevelCount(), 6);
    // Reset selects the last level, index 5 of six, not the first.
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 5);
    // The rows follow the member order. "Good" reads as 2 pixel lights, 2 cascades, 2 blend
    // weights, anisotropic 1, antialiasing 0, budget 256, distance 40 and LOD bias 1.0. The budget
    // grows fourfold from row to row, from 4 to 4096.
    const struct
    {
        const char* name;
        int pixelLights, cascades, blendWeights, aniso, aa, budget;
        float distance, lodBias;
        bool softParticles, softVegetation;
    } expected[] = {
        {"Fastest", 0, 1, 1, 0, 0, 4, 15.0f, 0.3f, false, false},
        {"Fast", 0, 1, 2, 0, 0, 16, 20.0f, 0.4f, false, false},
        {"Simple", 1, 1, 2, 1, 0, 64, 20.0f, 0.7f, false, false},
        {"Good", 2, 2, 2, 1, 0, 256, 40.0f, 1.0f, false, true},
        {"Beautiful", 3, 2, 4, 2, 2, 1024, 70.0f, 1.5f, true, true},
        {"Fantastic", 4, 4, 4, 2, 2, 4096, 150.0f, 2.0f, true, true},
    };
    for (int i = 0; i < 6; ++i)
    {
        const QualitySetting& level = m_Settings->GetLevel(i);
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(level.name.c_str(), expected[i].name);
        EXPECT_EQ(level.pixelLightCount, expected[i].pixelLights);
        EXPECT_EQ(level.shadowCascades, expected[i].cascades);
        EXPECT_EQ(level.blendWeights, expected[i].blendWeights);
        EXPECT_EQ(level.anisotropicTextures, expected[i].aniso);
        EXPECT_EQ(level.antiAliasing, expected[i].aa);
        EXPECT_EQ(level.particleRaycastBudget, expected[i].budget);
        EXPECT_FLOAT_EQ(level.shadowDistance, expected[i].distance);
        EXPECT_FLOAT_EQ(level.lodBias, expected[i].lodBias);
        EXPECT_EQ(level.softParticles, expected[i].softParticles);
        EXPECT_EQ(level.softVegetation, expected[i].softVegetation);
        // These two need no column: projection is 1 throughout, and texture quality is 1 for level
        // 0 only.
        EXPECT_EQ(level.shadowProjection, 1);
        EXPECT_EQ(level.textureQuality, i == 0 ? 1 : 0);
    }
}

TEST_F(QualityTest, ConsistencyFillsAnEmptyListAndClampsEveryLevel)
{
    // The unchecked setter stores 7 although the new object has no levels. The consistency pass
    // first adds one level, then has to bring the index back to 0.
    m_Settings->SetCurrentIndexUnchecked(7);
    m_Settings->CheckConsistency();
    ASSERT_EQ(m_Settings->GetLevelCount(), 1);
    // The level added to an empty list is the built-in "Good" one, not the first of the table.
    EXPECT_STREQ(m_Settings->GetLevel(0).name.c_str(), "Good");
    EXPECT_EQ(m_Settings->GetLevel(0).pixelLightCount, 2);
    EXPECT_EQ(m_Settings->GetLevel(0).particleRaycastBudget, 256);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 0);

    // Cascades, weights and antialiasing accept only certain values, and others drop to the next
    // lower one: 3 cascades become 2, 9 become 4, and antialiasing 5 becomes 4. Zero cascades or
    // weights rise to 1. The LOD bias has a floor of 0.01, which NaN takes too, while 0.02 passes
    // unchanged.
    const struct
    {
        int cascades, cascadesOut, weights, weightsOut, aa, aaOut;
        float bias, biasOut;
    } cases[] = {
        {3, 2, 3, 2, 3, 2, 0.0f, 0.01f},
        {0, 1, 0, 1, 5, 4, 0.02f, 0.02f},
        {9, 4, 9, 4, 100, 8, std::numeric_limits<float>::quiet_NaN(), 0.01f},
        {2, 2, 2, 2, 1, 0, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // The list already holds a level here, so the pass clamps it in place and the reference
        // still names it afterwards.
        QualitySetting& level = m_Settings->GetLevels()[0];
        level.shadowCascades = c.cascades;
        level.blendWeights = c.weights;
        level.antiAliasing = c.aa;
        level.lodBias = c.bias;
        // These four are out of range in each round and must land on fixed limits: -4 on 0, 40 on
        // 10, 9 on 7 and -5 on 0.
        level.shadows = -4;
        level.textureQuality = 40;
        level.maximumLODLevel = 9;
        level.shadowDistance = -5.0f;
        m_Settings->CheckConsistency();
        EXPECT_EQ(level.shadowCascades, c.cascadesOut) << c.cascades;
        EXPECT_EQ(level.blendWeights, c.weightsOut) << c.weights;
        EXPECT_EQ(level.antiAliasing, c.aaOut) << c.aa;
        EXPECT_FLOAT_EQ(level.lodBias, c.biasOut);
        EXPECT_EQ(level.shadows, 0);
        EXPECT_EQ(level.textureQuality, 10);
        EXPECT_EQ(level.maximumLODLevel, 7);
        EXPECT_FLOAT_EQ(level.shadowDistance, 0.0f);
    }
    // The setter clamps by itself, with no consistency pass after it.
    m_Settings->SetShadowDistance(-5.0f);
    EXPECT_FLOAT_EQ(m_Settings->GetCurrent().shadowDistance, 0.0f);
}

TEST_F(QualityTest, ThePreferenceChoosesTheLevelWithinTheList)
{
    m_Settings->Reset();
    // Four levels make 3 the highest valid index, so the stored 9 below has something to be
    // clamped to.
    m_Settings->GetLevels().resize(4);
    m_Settings->SetCurrentIndexUnchecked(1);
    m_Settings->OnAfterLoad(0);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 1) << "no preference: the stored level";

    const struct
    {
        int stored, chosen;
    } cases[] = {{9, 3}, {-2, 0}, {2, 2}};
    for (const auto& c : cases)
    {
        PlayerPrefs::SetInt(kGraphicsQualityPreference, c.stored);
        // No case chooses 1, so finding 1 after the load would mean that the preference was
        // ignored.
        m_Settings->SetCurrentIndexUnchecked(1);
        m_Settings->OnAfterLoad(0);
        EXPECT_EQ(m_Settings->GetCurrentIndex(), c.chosen) << c.stored;
    }
    // This replaces the integer 2 left by the last case, so a result of 2 would come from a stale
    // value.
    PlayerPrefs::SetString(kGraphicsQualityPreference, "high");
    m_Settings->SetCurrentIndexUnchecked(1);
    m_Settings->OnAfterLoad(0);
    EXPECT_EQ(m_Settings->GetCurrentIndex(), 1) << "a text value leaves the stored level";

    // An empty list (no consistency pass) never indexes it.
    QualitySettings* empty = NewObject<QualitySettings>();
    empty->SetCurrentIndexUnchecked(3);
    empty->OnAfterLoad(0);
    // With no levels the index becomes 0; clamping to the count minus one would give -1.
    EXPECT_EQ(empty->GetCurrentIndex(), 0);
    DestroyAndFreeObject(empty);
}

TEST_F(QualityTest, ApplySettingsPushesTheCurrentLevel)
{
    // The manager is global. It is made here only if none exists, and only then destroyed, so that
    // one made elsewhere stays in place.
    const bool madeManager = GetLODSelectionManager() == nullptr;
    if (madeManager)
        CreateLODSelectionManager();
    m_Settings->Reset();
    // Reset leaves index 5 current, so these edits go to the level that ApplySettings reads.
    QualitySetting& level = m_Settings->GetCurrentMutable();
    level.textureQuality = 2;
    level.anisotropicTextures = 2;
    level.lodBias = 0.75f;
    level.maximumLODLevel = 1;
    // The stripped level works as a floor: the level asks for 1, the floor is 2, and the manager
    // gets 2. The later 3 is above the floor and passes unchanged.
    m_Settings->SetStrippedMaximumLODLevel(2);
    m_Settings->ApplySettings();
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    EXPECT_FLOAT_EQ(GetLODSelectionManager()->GetLODBias(), 0.75f);
    EXPECT_EQ(GetLODSelectionManager()->GetMaximumLODLevel(), 2) << "playing: raised to the stripped levels";
    level.maximumLODLevel = 3;
    m_Settings->ApplySettings();
    EXPECT_EQ(GetLODSelectionManager()->GetMaximumLODLevel(), 3);
    if (madeManager)
        DestroyLODSelectionManager();
}

TEST_F(QualityTest, StoredFormRoundTripsEveryLevel)
{
    m_Settings->Reset();
    // The edited values differ from the built-in ones, so a reader that merely rebuilt the table
    // would fail on levels 2 and 4.
    m_Settings->GetLevels()[2].name = "Custom name";
    m_Settings->GetLevels()[2].vSyncCount = 2;
    m_Settings->GetLevels()[4].shadowCascade4Split = Vector3f(0.1f, 0.2f, 0.3f);
    m_Settings->SetCurrentIndexUnchecked(2);
    m_Settings->SetStrippedMaximumLODLevel(1);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& w) { m_Settings->VirtualTransfer(w); });

    // The copy is never reset, so its six levels have to come from the bytes.
    QualitySettings* copy = NewObject<QualitySettings>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    ASSERT_EQ(copy->GetLevelCount(), 6);
    EXPECT_EQ(copy->GetCurrentIndex(), 2);
    EXPECT_EQ(copy->GetStrippedMaximumLODLevel(), 1);
    EXPECT_STREQ(copy->GetLevel(2).name.c_str(), "Custom name");
    EXPECT_EQ(copy->GetLevel(2).vSyncCount, 2);
    EXPECT_FLOAT_EQ(copy->GetLevel(4).shadowCascade4Split.z, 0.3f);
    EXPECT_FLOAT_EQ(copy->GetLevel(5).lodBias, 2.0f);
    DestroyAndFreeObject(copy);
}

TEST_F(QualityTest, VersionFourDataTakesTheMobileLevelAndTheBuiltinNames)
{
    m_Settings->Reset();
    for (QualitySetting& level : m_Settings->GetLevels())
        level.name = "renamed";
    // The bytes say 5, yet the test expects 2: the current level stored in version 4 data is not
    // the one used.
    m_Settings->SetCurrentIndexUnchecked(5);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& w) { m_Settings->VirtualTransfer(w); });
    // The tree is built by the same transfer that wrote the bytes, so the layouts agree.
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, m_Settings, 0);
    builder.BeginTransfer("Base", "QualitySettings", m_Settings, kNoTransferMetaFlags);
    m_Settings->VirtualTransfer(builder);
    builder.EndTransfer();
    // Only the version on the root changes. That alone sends the reader down the path for older
    // data.
    tree.GetMutableNode(tree.Root()).m_Version = 4;

    QualitySettings* read = NewObject<QualitySettings>();
    EXPECT_TRUE(ReadConverted(tree, bytes, *read, "QualitySettings"));
    EXPECT_EQ(read->GetCurrentIndex(), 2) << "the mobile default when none is stored";
    ASSERT_EQ(read->GetLevelCount(), 6);
    EXPECT_STREQ(read->GetLevel(0).name.c_str(), "Fastest");
    EXPECT_STREQ(read->GetLevel(5).name.c_str(), "Fantastic");
    DestroyAndFreeObject(read);
}

// Data older than the level list stores the six levels as named fields: they are read over the
// built-in levels; before version 3 every level loses its shadow projection, and a level stored
// before vSyncCount takes it from its sync flag (0 without one).
TEST_F(QualityTest, NamedLevelsOfOldDataAreReadOverTheBuiltinOnes)
{
    // The same bytes are read as versions 2 and 3, the two sides of the shadow projection change.
    for (const int16_t version : {int16_t(2), int16_t(3)})
    {
        const TypeTree tree = MakeStoredTree({
            {0, "QualitySettings", "Base", -1, 0, false, version},
            {1, "int", "m_CurrentQuality", 4},
            {1, "QualitySetting", "Fast", -1, 0, false, 1},
            {2, "int", "pixelLightCount", 4},
            {2, "bool", "syncToVBL", 1, kTransferMetaFlagAlignBytes},
            {1, "QualitySetting", "Beautiful", -1, 0, false, 1},
            {2, "int", "pixelLightCount", 4},
            {1, "int", "m_DefaultMobileQuality", 4},
        });
        StoredBytes bytes;
        // The values follow the tree: current quality 0, 3 lights and a sync flag for "Fast", 5
        // lights for "Beautiful", mobile default 4. The flag sits at offset 8, so without the
        // padding the next integer would start at 9 instead of 12.
        bytes.Add<int32_t>(0).Add<int32_t>(3).Add<uint8_t>(1).AlignTo4().Add<int32_t>(5).Add<int32_t>(4);

        QualitySettings* read = NewObject<QualitySettings>();
        ASSERT_TRUE(ReadConverted(tree, bytes.Bytes(), *read, "QualitySettings")) << version;
        ASSERT_EQ(read->GetLevelCount(), kBuiltinQualityLevelCount) << version;
        // The stored current quality is 0, so 4 can only be the mobile default.
        EXPECT_EQ(read->GetCurrentIndex(), 4) << "the stored mobile default";
        EXPECT_STREQ(read->GetLevel(1).name.c_str(), "Fast");
        EXPECT_EQ(read->GetLevel(1).pixelLightCount, 3);
        EXPECT_EQ(read->GetLevel(1).vSyncCount, 1) << "from the sync flag";
        EXPECT_EQ(read->GetLevel(4).pixelLightCount, 5);
        EXPECT_EQ(read->GetLevel(4).vSyncCount, 0) << "no sync flag stored";
        // "Good" is absent from the data and keeps its built-in vSyncCount, whereas "Beautiful" is
        // present without a flag and gets 0.
        EXPECT_EQ(read->GetLevel(3).pixelLightCount, MakeBuiltinQualityLevel(3).pixelLightCount) << "not stored";
        EXPECT_EQ(read->GetLevel(3).vSyncCount, MakeBuiltinQualityLevel(3).vSyncCount);
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i)
            EXPECT_EQ(read->GetLevel(i).shadowProjection, version <= 2 ? 0 : 1) << version << " level " << i;
        DestroyAndFreeObject(read);
    }
}
