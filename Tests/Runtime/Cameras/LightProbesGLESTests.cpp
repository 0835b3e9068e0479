// Light probes drawn by the forward loop with the content's lit shader: spheres inside a probe
// tetrahedron whose +x probe is red and the others blue take the blend at their centre.
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/ProbeProxyVolume.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Tools/ContentBuilder/ContentProbeBaker.h"

namespace
{
const ColorRGBAf kWhite(1, 1, 1, 1);
// The tetrahedron's right-angle corner and edge: probe 3 at the corner, probes 0-2 along x, y, z.
const Vector3f kCorner(-3, -3, 0);
constexpr float kEdge = 12.0f;

class LightProbesGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        m_Former = GetManagerBySlot(kLightmapSettingsSlot);
        m_Settings = NewObject<LightmapSettings>();
        SetManagerBySlot(kLightmapSettingsSlot, m_Settings);
        m_Probes = NewObject<LightProbes>();
        LightProbeData& data = m_Probes->GetData();
        const Vector3f positions[4] = {kCorner + Vector3f(kEdge, 0, 0), kCorner + Vector3f(0, kEdge, 0), kCorner + Vector3f(0, 0, kEdge),
                                       kCorner};
        data.m_Positions.assign(positions, positions + 4);
        data.m_Tetrahedralization.m_HullRays.resize_initialized(4, Vector3f(0, 0, 0));
        Tetrahedron cell;
        for (int i = 0; i < 4; ++i)
        {
            cell.indices[i] = i;
            cell.neighbors[i] = 0;
            if (i < 3)
                cell.matrix.Get(i, i) = 1.0f / kEdge;
        }
        data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
        for (int i = 0; i < 4; ++i)
        {
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            sh.AddAmbient(i == 0 ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 0, 1, 1));
            m_Probes->GetBakedCoefficients().push_back(sh);
        }
        m_Settings->SetLightProbesReference(PPtr<Object>(m_Probes->GetInstanceID()));
        m_MadeVolumes = GetProbeProxyVolumeManager() == nullptr;
        if (m_MadeVolumes)
            CreateProbeProxyVolumeManager();
    }
    void TearDown() override
    {
        if (m_MadeVolumes)
            DestroyProbeProxyVolumeManager();
        SetManagerBySlot(kLightmapSettingsSlot, m_Former);
        DestroyAndFreeObject(m_Settings);
        DestroyAndFreeObject(m_Probes);
        LitSceneGLESTest::TearDown();
    }

    // The middle pixel of a small sphere at x (the view sees -1..1).
    Pixel SphereAt(float x, int column, bool useProbes = true)
    {
        MeshRenderer* sphere = AddShape("Sphere", Vector3f(x, 0.0f, 5.0f), 0.25f, LitMaterial(kWhite));
        if (!useProbes)
            sphere->SetLightProbeUsage(0);
        Camera* camera = AddCamera(ColorRGBAf(0, 0, 0, 1));
        RenderCamera(*camera);
        const Pixel seen = ReadOne(column, 32);
        DestroyGameObjectHierarchy(*sphere->GetGameObjectPtr());
        DestroyGameObjectHierarchy(*camera->GetGameObjectPtr());
        Renderer::ProcessPendingSceneUpdates(true);
        return seen;
    }

    // The red of a wide flat box across the view at its left and right ends (columns 6 and 58), lit
    // by probe blending or through a proxy volume of its own.
    std::pair<Pixel, Pixel> BoxEnds(int lightProbeUsage, bool withVolume)
    {
        MeshRenderer* box = AddShape("Cube", Vector3f(0.0f, 0.0f, 5.0f), 1.0f, LitMaterial(kWhite));
        box->GetGameObjectPtr()->FindTransform()->SetLocalScale(Vector3f(1.8f, 0.5f, 0.2f));
        box->SetLightProbeUsage(static_cast<uint8_t>(lightProbeUsage));
        GameObject* volumeOwner = box->GetGameObjectPtr();
        if (withVolume)
        {
            auto* volume = static_cast<ProbeProxyVolume*>(AddComponentUnchecked(volumeOwner, ProbeProxyVolume::GetTypeStatic()->classID));
            EXPECT_NE(volume, nullptr);
            if (volume == nullptr)
                return {};
            volume->resolutionMode = kProxyResolutionCustom;
            volume->resolutionX = 8;
            volume->resolutionY = volume->resolutionZ = 1;
            volume->refreshMode = kProxyRefreshEveryFrame;
        }
        Camera* camera = AddCamera(ColorRGBAf(0, 0, 0, 1));
        GetProbeProxyVolumeManager()->Update();
        RenderCamera(*camera);
        const std::pair<Pixel, Pixel> ends(ReadOne(6, 32), ReadOne(58, 32));
        DestroyGameObjectHierarchy(*volumeOwner);
        DestroyGameObjectHierarchy(*camera->GetGameObjectPtr());
        Renderer::ProcessPendingSceneUpdates(true);
        GetProbeProxyVolumeManager()->Update();
        return ends;
    }

    GameManager* m_Former = nullptr;
    bool m_MadeVolumes = false;
    LightmapSettings* m_Settings = nullptr;
    LightProbes* m_Probes = nullptr;
};
} // namespace

TEST_F(LightProbesGLES, ASphereTakesTheProbesAroundItsCentreAndChangesWithItsPlace)
{
    // Columns 8, 32 and 56 are the centres of spheres at x = -0.75, 0 and 0.75; the red probe's
    // weight there is (x + 3) / 12.
    const Pixel left = SphereAt(-0.75f, 8), middle = SphereAt(0.0f, 32), right = SphereAt(0.75f, 56);
    EXPECT_GT(left[2], left[0]) << "nearer the blue probes";
    EXPECT_GT(left[0], 0) << "yet a little of the red one";
    EXPECT_LT(left[0], middle[0]);
    EXPECT_LT(middle[0], right[0]) << "the red grows as the sphere moves towards its probe";
    EXPECT_GT(left[2], middle[2]);
    EXPECT_GT(middle[2], right[2]);
    EXPECT_EQ(left[1], 0) << "no probe is green";

    const Pixel without = SphereAt(0.0f, 32, false);
    EXPECT_LT(Brightness(without), 6) << "a renderer that does not ask for probes takes none";
}

// Probes to the right of the view only: a sphere left of their hull takes the blend of the hull face
// it faces (blue and green), never the red probe behind that face.
TEST_F(LightProbesGLES, OutsideTheHullTheFacingHullFaceLights)
{
    const std::vector<Vector3f> positions = {{1.5f, -3, 2}, {1.5f, 3, 3}, {1.5f, 0, 9}, {6, 0.5f, 5}};
    std::vector<SphericalHarmonicsL2> coefficients(4);
    const ColorRGBAf colors[4] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        coefficients[static_cast<size_t>(i)].SetZero();
        coefficients[static_cast<size_t>(i)].AddAmbient(colors[i]);
    }
    std::string error;
    ASSERT_TRUE(BakeLightProbes(positions, coefficients, *m_Probes, error)) << error;
    const Pixel outside = SphereAt(-0.5f, 16);
    EXPECT_LT(outside[0], 3) << "the red probe lies behind the hull face";
    EXPECT_GT(outside[1], 10);
    EXPECT_GT(outside[2], 10);
}

// The box spans x = -0.9..0.9, where the red probe's weight grows from 0.175 to 0.325: blending takes
// one mix at the box's centre, a proxy volume lights each end from the probes around it.
TEST_F(LightProbesGLES, AProxyVolumeLightsAWideRendererAcrossItsLength)
{
    ASSERT_TRUE(IsProbeProxyVolumeSupported()) << "the driver lacks 3D float textures or shader level 40";
    const auto [blendLeft, blendRight] = BoxEnds(kLightProbeUsageBlendProbes, false);
    EXPECT_GT(blendLeft[2], 10) << "the probes light the box";
    EXPECT_NEAR(blendLeft[0], blendRight[0], 1) << "one mix for the whole box";

    const auto [left, right] = BoxEnds(kLightProbeUsageProxyVolume, true);
    EXPECT_GT(right[0], left[0] + 6) << "red grows towards its probe";
    EXPECT_GT(left[2], right[2]) << "and blue fades";
    EXPECT_LT(left[0], blendLeft[0]) << "the left end is less red than the centre's mix";
    EXPECT_GT(right[0], blendRight[0]);
    EXPECT_EQ(left[1], 0) << "no probe is green";

    const auto [askedLeft, askedRight] = BoxEnds(kLightProbeUsageProxyVolume, false);
    EXPECT_NEAR(askedLeft[0], blendLeft[0], 1) << "asking for a volume without one blends probes";
    EXPECT_NEAR(askedRight[0], blendRight[0], 1);
}
