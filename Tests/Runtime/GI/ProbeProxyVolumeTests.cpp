// Probe proxy volumes: resolutions, the sampled texture's layout and gradient, refresh modes, and a
// scene without probes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/ProbeProxyVolume.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// Sets up one volume with a known light gradient. It replaces global state, the graphics caps and
// the lightmap settings slot, so both are saved first and put back in TearDown for the tests that
// follow.
class ProbeProxyVolumeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateProbeProxyVolumeManager();
        m_Caps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Forces the capabilities on, so that the outcome does not depend on the device the tests
        // run on.
        caps.has3DTextures = true;
        caps.textureFormatSupported[kTexFormatARGBFloat] = true;
        caps.shaderLevel = 40;
        m_FormerSettings = GetManagerBySlot(kLightmapSettingsSlot);
        m_Settings = NewObject<LightmapSettings>();
        SetManagerBySlot(kLightmapSettingsSlot, m_Settings);

        // One tetrahedron over the origin and the axes at 4; only the probe at (4, 0, 0) is red, so a
        // sample's red constant is x / 4.
        m_Probes = NewObject<LightProbes>();
        LightProbeData& data = m_Probes->GetData();
        const Vector3f positions[4] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 4}};
        data.m_Positions.assign(positions, positions + 4);
        data.m_Tetrahedralization.m_HullRays.resize_initialized(4, Vector3f(0, 0, 0));
        Tetrahedron cell;
        // The origin probe comes last, so the first three weights are the point's coordinates
        // times 0.25. Slot 0 belongs to the red probe at (4, 0, 0), which makes red x / 4.
        const int indices[4] = {1, 2, 3, 0};
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = indices[i];
            // The cell is its own neighbour on all sides, so points outside it are still weighted
            // by this cell. At (3.5, 0.5, 0.5) the weights are 0.875, 0.125, 0.125 and -0.125, and
            // red stays on the gradient.
            cell.neighbors[i] = 0;
            if (i < 3)
                cell.matrix.Get(i, i) = 0.25f;
        }
        data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
        m_Probes->GetBakedCoefficients().resize_initialized(4, SphericalHarmonicsL2{});
        m_Probes->GetBakedCoefficients()[1].sh[0] = 1.0f;
        m_Settings->SetLightProbesReference(PPtr<Object>(m_Probes->GetInstanceID()));

        m_Object = CreateGameObjectWithComponents("Volume", {"Transform", "ProbeProxyVolume"});
        m_Object->Activate();
        volume = m_Object->GetComponent<ProbeProxyVolume>();
        volume->boundingBoxMode = kProxyBoundsCustom;
        volume->boundingBoxSize = Vector3f(4, 2, 2);
        // Centre 2 and size 4 make the box run from x = 0 to 4, exactly between the black origin
        // probe and the red one.
        volume->boundingBoxOrigin = Vector3f(2, 0.5f, 0.5f);
        volume->resolutionMode = kProxyResolutionCustom;
        volume->resolutionX = 4;
        volume->resolutionY = volume->resolutionZ = 1;
        volume->probePositionMode = 1; // cell centres
    }
    void TearDown() override
    {
        DestroyGameObjectHierarchy(*m_Object);
        // The former settings go back into the slot before the test's own are freed, so the slot
        // does not point at a destroyed object.
        SetManagerBySlot(kLightmapSettingsSlot, m_FormerSettings);
        DestroyAndFreeObject(m_Settings);
        DestroyAndFreeObject(m_Probes);
        GetGraphicsCaps() = m_Caps;
    }

    ProbeProxyVolumeManager& Manager() { return *GetProbeProxyVolumeManager(); }
    // Returns the four floats of one texel in the first row and slice. The pointer belongs to the
    // texture that is current now; a new sampling switches textures, so call this again after each
    // update.
    const float* CurrentTexel(int x, int channel) const
    {
        const Texture3D* texture = volume->textures[volume->currentTexture];
        const int index = ProxyVolumeTexelIndex(x, 0, 0, channel, volume->gridSizeX, volume->gridSizeY);
        return reinterpret_cast<const float*>(texture->GetData()) + index * 4;
    }

    ProbeProxyVolume* volume = nullptr;
    GameObject* m_Object = nullptr;
    LightProbes* m_Probes = nullptr;
    LightmapSettings* m_Settings = nullptr;
    GameManager* m_FormerSettings = nullptr;
    GraphicsCaps m_Caps;
};
} // namespace

TEST(ProbeProxyVolumeResolution, AutomaticRoundsToTheNearerPowerOfTwo)
{
    const struct
    {
        float size, density;
        // The last case gives 64, above the limit of 32 that the grid itself obeys. The function
        // does not apply that limit, which is why the checks for extreme sizes ask only for 32 or
        // more.
        int expected;
    } cases[] = {{7, 0.5f, 4}, {11, 0.5f, 8}, {2, 1, 2}, {0.5f, 1, 1}, {3, 0, 1} /* density at least 0.01 */,
                 {1000, 5, 64} /* density at most 1 */};
    for (const auto& c : cases)
        EXPECT_EQ(CalculateProxyVolumeResolution(c.size, c.density), c.expected) << c.size << " at " << c.density;
    // Sizes that would overflow the search end where the clamp to 32 takes over.
    EXPECT_GE(CalculateProxyVolumeResolution(std::numeric_limits<float>::infinity(), 1), 32);
    // NaN fails ordered comparisons, so the search must not depend on one of them becoming true in
    // order to end.
    EXPECT_GE(CalculateProxyVolumeResolution(std::nanf(""), 1), 32);
    EXPECT_GE(CalculateProxyVolumeResolution(3e38f, 1), 32);
}

TEST_F(ProbeProxyVolumeTest, SamplesTheProbesIntoTheTextureAcrossTheBox)
{
    // One update does the whole job: it samples the dirty volume, fills a texture, clears the
    // dirty flag and lists the volume's render data.
    Manager().Update();
    ASSERT_TRUE(Manager().IsEnabled());
    EXPECT_EQ(volume->managerIndex, 0);
    EXPECT_FALSE(volume->isDirty);
    const Texture3D* texture = volume->textures[volume->currentTexture];
    ASSERT_NE(texture, nullptr);
    // The texture is four times as wide as the grid: 4 * 4 = 16 here and 4 * 32 after the resize
    // in the next test.
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_STREQ(texture->GetName(), "LPPV_SHCoefficients");
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGBFloat);
    // Cell centres at x = 0.5, 1.5, 2.5, 3.5: red's constant (the fourth float) is x / 4, green's 0.
    for (int x = 0; x < 4; ++x)
    {
        // The values run 0.125, 0.375, 0.625, 0.875. The last sample lies outside the tetrahedron,
        // so it also shows that weights are not cut off at the cell's faces.
        EXPECT_NEAR(CurrentTexel(x, 0)[3], (x + 0.5f) / 4.0f, 1e-5f) << x;
        EXPECT_EQ(CurrentTexel(x, 1)[3], 0.0f);
    }
    ASSERT_EQ(Manager().GetRenderData().size(), 1u);
    const ProbeProxyVolumeRenderData& data = Manager().GetRenderData()[0];
    EXPECT_EQ(data.textureID, texture->GetTextureID());
    EXPECT_EQ(data.useLocalSpace, 1);
    EXPECT_EQ(data.samplingBounds.m_Extent.x, 2.0f) << "cell centres do not enlarge the box";
    EXPECT_EQ(data.worldToVolume.MultiplyPoint3(Vector3f(2, 0.5f, 0.5f)).x, 0.0f) << "the origin is the box's centre";

    // Cell corners: the outer samples sit on the box's faces.
    volume->probePositionMode = 0;
    // Asks for a new sampling explicitly after the plain write to the field.
    volume->MarkDirty();
    Manager().Update();
    EXPECT_NEAR(CurrentTexel(0, 0)[3], 0.0f, 1e-5f);
    EXPECT_NEAR(CurrentTexel(3, 0)[3], 1.0f, 1e-5f);
    // Four samples from face to face leave three gaps of 4 / 3. The bounds reach half a gap
    // further on each side, 2 + 2 / 3, which equals 2 * 4 / 3. With a single sample the factor n /
    // (n - 1) would divide by zero, so that axis keeps its size.
    EXPECT_NEAR(Manager().GetRenderData()[0].samplingBounds.m_Extent.x, 2.0f * 4.0f / 3.0f, 1e-5f);
    EXPECT_EQ(Manager().GetRenderData()[0].samplingBounds.m_Extent.y, 1.0f) << "a grid of 1 is not enlarged";
}

// Uses currentTexture as the sign of a new sampling: it changes when the volume is sampled and
// stays put otherwise.
TEST_F(ProbeProxyVolumeTest, RefreshModesAndResolutionClamps)
{
    Manager().Update();
    const int first = volume->currentTexture;
    Manager().Update();
    EXPECT_EQ(volume->currentTexture, first) << "nothing changed: no new sampling";
    m_Object->FindTransform()->SetLocalPosition(Vector3f(1, 0, 0));
    Manager().Update();
    EXPECT_NE(volume->currentTexture, first) << "a moved automatic volume is resampled";

    volume->refreshMode = kProxyRefreshViaScripting;
    const int second = volume->currentTexture;
    // The same kind of move that caused a resampling in automatic mode has to be ignored here
    // until MarkDirty is called.
    m_Object->FindTransform()->SetLocalPosition(Vector3f(2, 0, 0));
    Manager().Update();
    EXPECT_EQ(volume->currentTexture, second) << "only when asked";
    volume->MarkDirty();
    Manager().Update();
    EXPECT_NE(volume->currentTexture, second);

    volume->refreshMode = kProxyRefreshEveryFrame;
    const int third = volume->currentTexture;
    // Nothing was moved or marked since the last update, so the mode alone causes this sampling.
    Manager().Update();
    EXPECT_NE(volume->currentTexture, third) << "every frame";

    // One value above the range and one below it. The grid is held to 1 through 32 while the
    // requested numbers stay in their own fields.
    volume->resolutionX = 40;
    volume->resolutionY = 0;
    Manager().Update();
    EXPECT_EQ(volume->gridSizeX, 32);
    EXPECT_EQ(volume->gridSizeY, 1);
    EXPECT_EQ(volume->textures[volume->currentTexture]->GetDataWidth(), 4 * 32) << "recreated for the new grid";
}

TEST_F(ProbeProxyVolumeTest, WithoutProbesNothingIsSampledAndTheDefaultRecordIsListed)
{
    m_Settings->SetLightProbesReference(PPtr<Object>());
    Manager().Update();
    EXPECT_FALSE(Manager().IsEnabled());
    // The flag stays set because no sampling took place, so the volume is picked up as soon as
    // probes exist again.
    EXPECT_TRUE(volume->isDirty);
    EXPECT_EQ(volume->textures[0], nullptr);
    EXPECT_EQ(volume->textures[1], nullptr);
    // The single entry is the default record and not this volume. Its infinite extent leaves no
    // point outside its bounds.
    ASSERT_EQ(Manager().GetRenderData().size(), 1u);
    EXPECT_TRUE(std::isinf(Manager().GetRenderData()[0].samplingBounds.m_Extent.x));
    EXPECT_EQ(Manager().GetRenderData()[0].texelSizeX, 1.0f);

    // Changed probes mark automatic volumes dirty.
    m_Settings->SetLightProbesReference(PPtr<Object>(m_Probes->GetInstanceID()));
    Manager().Update();
    EXPECT_FALSE(volume->isDirty);
    // The flag is set by the notification itself, with no update in between. The volume is in
    // automatic mode here, the fixture having left refreshMode alone.
    m_Probes->NotifyChanged();
    EXPECT_TRUE(volume->isDirty);
}
