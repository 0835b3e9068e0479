/*
 * Runs whole explosions and checks the objects they leave in the scene, in both modes: one
 * animated mesh holding all the pieces, or one rigid body per triangle. A test sets the exploder's
 * fields, lets a frame or a direct Prepare call build the preparation, calls Explode and then
 * inspects the pieces' components, meshes and lifetime. Time moves in frames of 0.125 s, so the
 * delays are chosen as multiples of that step and lifetimes can be counted in frames. Equal low
 * and high bounds for speed and spin take the randomness out of the expected positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"
#include "Scripts/Support/Fading/MaterialFader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Explosion/ExplosionFixture.h"

using namespace ExplosionTests;
using Support::ExplodedMeshAnimator;
using Support::ExplosionMode;
using Support::MeshExploder;

namespace
{
// Reaches engine state that the script wrappers do not expose here. The cast is unchecked: T must
// be the native type behind the wrapper, and the object must be alive.
template <class T>
T& Native(Api::Object* object)
{
    return *static_cast<T*>(ScriptingObjectToNative(object));
}

// Every live piece object of the exploder's name.
std::vector<Api::GameObject*> Pieces(const char* hostName)
{
    // Fragments are not returned by Explode, so they are found by their exact name, the host's
    // name plus the suffix. A test that counts them needs a host name of its own, and the order of
    // the result carries no meaning.
    std::vector<Api::GameObject*> found;
    const std::string name = std::string(hostName) + Support::kPieceNameSuffix;
    for (Api::GameObject* object : *Api::Object::FindObjectsOfType<Api::GameObject>())
    {
        if (object->get_name()->ToUtf8() == name)
            found.push_back(object);
    }
    return found;
}

// Two triangles in the z = 0 plane on either side of the origin, one submesh each.
Api::Mesh* Bowtie()
{
    // The triangle centres are (1, 1, 0) and (-1, -1, 0), so pieces flying away from the origin
    // move in opposite directions.
    return MakeMesh({Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 3, 0), Vector3(-3, 0, 0), Vector3(0, -3, 0)}, {{0, 1, 2}, {0, 3, 4}},
                    true);
}
} // namespace

using Explosion = ExplosionFrames;

// Follows one combined explosion from the spawned object to its removal, then explodes again.
// Casting shadows is switched on at the source, so the zero read from the pieces' renderer comes
// from the fade setting and not from the host.
TEST_F(Explosion, TheCombinedPiecesFlyApartThenFadeAndGo)
{
    MeshExploder* exploder = Exploder(Bowtie(), {m_Lit, m_Lit});
    exploder->get_gameObject()->GetComponentOfType<Api::Renderer>()->set_castShadows(true);
    exploder->get_transform()->set_position(Vector3(10, 0, 0));
    exploder->speedLow = exploder->speedHigh = 2.0f;
    exploder->spinLow = exploder->spinHigh = 0.0f; // straight flight: the bounds only grow
    exploder->fadeDelay = 0.25f;
    exploder->fadeDuration = 0.5f;
    Frame();
    Api::GameObject* pieces = exploder->Explode();
    ASSERT_TRUE(Api::Object::IsAlive(pieces));
    EXPECT_EQ(pieces->get_name()->ToUtf8(), "Crate (pieces)");
    ExpectNear(pieces->get_transform()->get_position(), Vector3(10, 0, 0));
    EXPECT_TRUE(Api::Object::IsAlive(pieces->GetComponentOfType<ExplodedMeshAnimator>()));
    EXPECT_TRUE(Api::Object::IsAlive(pieces->GetComponentOfType<Support::DestroyOnFadeEnd>()));
    auto* fader = pieces->GetComponentOfType<Support::MaterialFader>();
    ASSERT_TRUE(Api::Object::IsAlive(fader));
    EXPECT_EQ(fader->delay, 0.25f);
    EXPECT_EQ(fader->duration, 0.5f);
    EXPECT_TRUE(fader->swapShaders);
    EXPECT_EQ(Native<::Renderer>(pieces->GetComponentOfType<Api::Renderer>()).GetCastShadows(), 0) << "no shadows while fading";

    Api::Mesh* mesh = pieces->GetComponentOfType<ExplodedMeshAnimator>()->mesh;
    EXPECT_EQ(pieces->GetComponentOfType<Api::MeshFilter>()->get_sharedMesh(), mesh);
    EXPECT_NE(mesh, exploder->preparation.startMesh) << "the animator works on its own copy";
    // Setup ran one step of a frame: each piece moved 2 * 0.125 along its direction.
    const std::vector<Vector3> first = Elements(mesh->GetVertices());
    ASSERT_EQ(first.size(), 12u);
    // The centre (1, 1, 0) gives the direction (1, 1, 0) / 1.4142, so a move of 0.25 adds about
    // 0.177 to x and to y, and the centre is expected near (1.177, 1.177, 0).
    const float step = 2.0f * Api::Time::get_deltaTime() / 1.4142135f;
    ExpectNear((first[0] + first[1] + first[2]) / 3.0f, Vector3(1 + step, 1 + step, 0), "the centre moves, the spin is about it");
    for (int k = 0; k < 3; ++k)
        ExpectNear(first[static_cast<size_t>(5 - k)], first[static_cast<size_t>(k)], "back faces follow their fronts");
    // The corners spanned x from -3 to 3. Each step moves the two pieces about 0.177 outwards on
    // either side, so the width grows by about 0.354 a frame. With any spin a turning corner could
    // shrink it.
    float lastWidth = mesh->get_bounds().GetSize().x;
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        const float width = mesh->get_bounds().GetSize().x;
        EXPECT_GT(width, lastWidth) << "the bounds grow with the pieces, frame " << frame;
        lastWidth = width;
    }
    // The wait and the fade take 0.75 s, which is six frames. The three above and these four make
    // seven, leaving one for the destroy to take effect.
    Frames(4); // 0.25 s wait plus 0.5 s of fading, then the deferred destroy
    EXPECT_FALSE(Api::Object::IsAlive(pieces));
    EXPECT_TRUE(Api::Object::IsAlive(exploder)) << "the exploder's own object stays";
    Api::GameObject* again = exploder->Explode();
    EXPECT_TRUE(Api::Object::IsAlive(again)) << "explosions repeat from the same preparation";
    // This second object is not run to the end of its fade, so it is handed to the host list.
    m_Hosts->Add(again);
}

// A fade duration of zero means no fader at all, so nothing turns the shadows off or ends the
// pieces. Forty frames are 5 s, and the test then destroys the object itself.
TEST_F(Explosion, WithoutAFadeTimeThePiecesStayWithTheirShadows)
{
    MeshExploder* exploder = Exploder(Bowtie(), {m_Lit, m_Lit});
    exploder->get_gameObject()->GetComponentOfType<Api::Renderer>()->set_castShadows(true);
    exploder->fadeDuration = 0.0f;
    Frame();
    Api::GameObject* pieces = exploder->Explode();
    EXPECT_EQ(pieces->GetComponentOfType<Support::MaterialFader>(), nullptr);
    EXPECT_NE(Native<::Renderer>(pieces->GetComponentOfType<Api::Renderer>()).GetCastShadows(), 0);
    Frames(40);
    EXPECT_TRUE(Api::Object::IsAlive(pieces));
    Api::Object::DestroyImmediate(pieces, false);
}

// Both shadow kinds are on at the source, so a false on the pieces is due to the flag. The shader
// flag is passed on inverted: keeping the material shaders means the fader must not swap them. The
// fader read at the end exists because the fade duration is left at its default.
TEST_F(Explosion, PieceObjectsFollowTheShadowAndShaderFlags)
{
    struct Case
    {
        bool shadowsWhileFading;
        bool keepMaterialShaders;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        MeshExploder* exploder = Exploder(Bowtie(), {m_Lit, m_Lit});
        auto* source = exploder->get_gameObject()->GetComponentOfType<Api::Renderer>();
        source->set_castShadows(true);
        source->set_receiveShadows(true);
        exploder->shadowsWhileFading = c.shadowsWhileFading;
        exploder->keepMaterialShaders = c.keepMaterialShaders;
        Frame();
        Api::GameObject* pieces = exploder->Explode();
        m_Hosts->Add(pieces);
        const ::Renderer& renderer = Native<::Renderer>(pieces->GetComponentOfType<Api::Renderer>());
        EXPECT_EQ(renderer.GetCastShadows() != 0, c.shadowsWhileFading);
        EXPECT_EQ(renderer.GetReceiveShadows(), c.shadowsWhileFading);
        EXPECT_EQ(pieces->GetComponentOfType<Support::MaterialFader>()->swapShaders, !c.keepMaterialShaders);
    }
}

// The scale goes into the vertices and the piece object stays at scale 1; otherwise it would apply
// twice. Corner (3, 0, 0) becomes (6, 0, 0), corner (0, 3, 0) becomes (0, 9, 0) and the centre (1,
// 1, 0) becomes (2, 3, 0). Speed and spin are zero, so the step that Setup runs leaves these
// values alone.
TEST_F(Explosion, TheExploderScaleIsBakedIntoTheCombinedPieces)
{
    MeshExploder* exploder = Exploder(Bowtie(), {m_Lit, m_Lit});
    exploder->get_transform()->set_localScale(Vector3(2, 3, 1));
    exploder->speedLow = exploder->speedHigh = 0.0f;
    exploder->spinLow = exploder->spinHigh = 0.0f;
    exploder->fadeDuration = 0.0f;
    Frame();
    Api::GameObject* pieces = exploder->Explode();
    m_Hosts->Add(pieces);
    EXPECT_EQ(pieces->get_transform()->get_localScale().y, 1.0f);
    auto* animator = pieces->GetComponentOfType<ExplodedMeshAnimator>();
    const std::vector<Vector3> corners = Elements(animator->mesh->GetVertices());
    ExpectNear(corners[1], Vector3(6, 0, 0));
    ExpectNear(corners[2], Vector3(0, 9, 0));
    ExpectNear((*animator->centres)[0], Vector3(2, 3, 0));
}

// Checks fragment mode under a moved, turned and scaled host, since each part of that transform is
// treated differently: position and rotation place the fragment, the scale goes into its mesh, and
// the launch velocity ignores the rotation.
TEST_F(Explosion, FragmentsAreBodiesPlacedInTheWorldAndTimedOut)
{
    Api::Mesh* mesh = Bowtie();
    MeshExploder* exploder = Exploder(mesh, {m_Lit, m_Unfaded}, "Turned");
    Api::Transform* own = exploder->get_transform();
    own->set_position(Vector3(0, 5, 0));
    own->SetEulerDegrees(Vector3(0, 90, 0));
    own->set_localScale(Vector3(2, 2, 2));
    exploder->mode = ExplosionMode::Fragments;
    exploder->speedLow = exploder->speedHigh = 3.0f;
    exploder->fadeDelay = 0.0f;
    exploder->fadeDuration = 0.25f;
    Frame();
    // There is no single piece object in this mode, so the result is null even though the
    // explosion succeeded.
    EXPECT_EQ(exploder->Explode(), nullptr);
    const std::vector<Api::GameObject*> fragments = Pieces("Turned");
    ASSERT_EQ(fragments.size(), 2u);
    for (size_t j = 0; j < fragments.size(); ++j)
    {
        Api::GameObject* fragment = fragments[j];
        // The search order is not fixed, so the world position tells the two apart. Centre (1, 1,
        // 0) is scaled to (2, 2, 0), turned 90 degrees about y to (0, 2, -2) and lifted to (0, 7,
        // -2); the other centre ends at (0, 3, 2).
        const bool second = fragment->get_transform()->get_position().z > 0.0f; // the turned (-1, -1) centre
        const Vector3 centre = second ? Vector3(-1, -1, 0) : Vector3(1, 1, 0);
        ExpectNear(fragment->get_transform()->get_position(), own->get_rotation() * (centre * 2.0f) + Vector3(0, 5, 0));
        EXPECT_EQ(fragment->get_transform()->get_localScale().x, 1.0f);
        auto* body = fragment->GetComponentOfType<Api::Rigidbody>();
        ASSERT_TRUE(Api::Object::IsAlive(body));
        const Vector3 velocity = Vector3::FromEngine(Native<::Rigidbody>(body).GetVelocity());
        // For the first centre this is (2.121, 2.121, 0). It is read before another frame runs, so
        // no physics step has changed it.
        ExpectNear(velocity, Vector3::Normalize(centre) * 3.0f, "the stored mesh-space direction, unturned");
        const Vector3 size = Vector3::FromEngine(Native<::BoxCollider>(fragment->GetComponentOfType<Api::BoxCollider>()).GetSize());
        // The fragment's face is flat in its own x-z plane, so y is the thickness of the box, and
        // the host's scale of 2 does not alter it.
        EXPECT_NEAR(size.y, 0.125f, 1e-6f);
        EXPECT_GT(size.x, 0.0f);
        // The scale is in the mesh copy: the face is twice the source's.
        Api::Mesh* piece = fragment->GetComponentOfType<Api::MeshFilter>()->get_sharedMesh();
        // Scaling must happen on a copy: the prepared meshes are kept for later explosions and
        // would otherwise grow with each one.
        EXPECT_NE(piece, (*exploder->preparation.fragmentMeshes)[second ? 1 : 0]);
        const std::vector<Vector3> corners = Elements(piece->GetVertices());
        EXPECT_NEAR(Vector3::Distance(corners[0], corners[1]), 6.0f, 1e-4f);
        // One material instance per submesh; the submesh's first fragment fades it, only the others have timers.
        auto* renderer = fragment->GetComponentOfType<Api::Renderer>();
        // The comparison must be true for the second submesh and false for the first. The first is
        // not compared with the lit shader, so the check holds whether or not its fader has
        // swapped shaders yet.
        EXPECT_EQ((*renderer->get_sharedMaterials())[0]->get_shader() == m_Unfaded, second);
        EXPECT_TRUE(Api::Object::IsAlive(fragment->GetComponentOfType<Support::MaterialFader>()));
        EXPECT_EQ(fragment->GetComponentOfType<Support::TimedSelfDestroy>(), nullptr);
    }
    // The fade lasts two frames; the other two leave room for the deferred destroy.
    Frames(4);
    EXPECT_TRUE(Pieces("Turned").empty());
}

// Three triangles in one submesh share one material instance, so a single fader changes the look
// of all of them. The two fragments without a fader need a timer to disappear at the same time.
TEST_F(Explosion, FragmentsOfOneSubmeshShareOneFaderAndTheRestHaveTimers)
{
    Api::Mesh* mesh = TriangleSoup(3);
    MeshExploder* exploder = Exploder(mesh, {}, "Soup");
    exploder->mode = ExplosionMode::Fragments;
    exploder->fadeDelay = 0.125f;
    exploder->fadeDuration = 0.25f;
    Frame();
    // Taken before the explosion, so that it can be compared with what the fragments carry.
    Api::Material* original = (*exploder->get_gameObject()->GetComponentOfType<Api::Renderer>()->get_sharedMaterials())[0];
    exploder->Explode();
    std::vector<Api::GameObject*> fragments = Pieces("Soup");
    ASSERT_EQ(fragments.size(), 3u);
    int faders = 0;
    for (Api::GameObject* fragment : fragments)
    {
        auto* timer = fragment->GetComponentOfType<Support::TimedSelfDestroy>();
        // The timer runs for delay plus duration, 0.125 + 0.25 = 0.375 s, so a fragment does not
        // vanish before the shared fade is over.
        if (Api::Object::IsAlive(fragment->GetComponentOfType<Support::MaterialFader>()))
            ++faders;
        else
            EXPECT_EQ(VortanNotNull(timer)->delay, 0.375f);
    }
    EXPECT_EQ(faders, 1);
    Api::Material* shared = (*fragments[0]->GetComponentOfType<Api::Renderer>()->get_sharedMaterials())[0];
    for (Api::GameObject* fragment : fragments)
        EXPECT_EQ((*fragment->GetComponentOfType<Api::Renderer>()->get_sharedMaterials())[0], shared);
    EXPECT_NE(shared, original) << "the renderer's own instance, not the shared material";
    Frames(5);
    EXPECT_TRUE(Pieces("Soup").empty());
}

// The skinned renderer has no mesh assigned. Start-up stays silent about it because baking waits
// until the explosion, so the error appears when Explode is called, which then returns null and
// spawns nothing.
TEST_F(Explosion, ASkinnedRendererWithoutAMeshExplodesNothing)
{
    LogCapture log;
    Api::GameObject* host = Host("Skinned");
    host->AddComponentOfType<Api::SkinnedMeshRenderer>();
    MeshExploder* exploder = host->AddComponentOfType<MeshExploder>();
    Frame();
    EXPECT_EQ(log.CountContaining(Support::kMissingMeshComponentText), 0u) << "a skinned mesh is baked at explosion";
    EXPECT_EQ(exploder->Explode(), nullptr);
    EXPECT_EQ(log.CountContaining(Support::kSkinnedMeshText, kLogTypeError), 1u);
    EXPECT_TRUE(Pieces("Skinned").empty());
}

namespace
{
// A combined explosion stepped by hand-set frames: the animator with equal speed and spin bounds.
class PieceAnimation : public ExplosionFrames
{
protected:
    // Calls Prepare directly, so no frame passes before the explosion and the animator has run
    // just the step inside Setup when it is returned. With a fade duration of zero there is no
    // fader, and the pieces last as long as a test needs.
    ExplodedMeshAnimator* Explode(Api::Mesh* mesh, float speed, float spin, bool gravity)
    {
        MeshExploder* exploder = Exploder(mesh);
        exploder->speedLow = exploder->speedHigh = speed;
        exploder->spinLow = exploder->spinHigh = spin;
        exploder->applyGravity = gravity;
        exploder->fadeDuration = 0.0f;
        exploder->Prepare(mesh);
        Api::GameObject* pieces = exploder->Explode();
        m_Hosts->Add(pieces);
        return pieces->GetComponentOfType<ExplodedMeshAnimator>();
    }
};
} // namespace

// With equal bounds the random range collapses to one value for all twelve pieces. The axes are
// still drawn per piece; they must be unit length, and the first two must differ.
TEST_F(PieceAnimation, EqualBoundsShareSpeedAndSpinAndOnlyTheAxesAreRandom)
{
    ExplodedMeshAnimator* animator = Explode(TriangleSoup(12), 1.5f, 45.0f, false);
    ASSERT_EQ(animator->speeds->Length(), 12);
    for (int32_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ((*animator->speeds)[i], 1.5f);
        EXPECT_EQ((*animator->spinSpeeds)[i], 45.0f);
        EXPECT_NEAR(Vector3::Magnitude((*animator->spinAxes)[i]), 1.0f, 1e-5f);
    }
    EXPECT_NE(Vector3::Distance((*animator->spinAxes)[0], (*animator->spinAxes)[1]), 0.0f);
    EXPECT_FLOAT_EQ(animator->elapsed, Api::Time::get_deltaTime()) << "Setup runs one step";
}

// The centroid is (-1 + 1 + 0) / 3 = 0, so the direction is zero and the speed of 4 has no effect.
// That leaves spin alone in the first half and gravity as the sole cause of movement in the
// second.
TEST_F(PieceAnimation, APieceWithoutDirectionSpinsInPlaceAndFallsInWorldSpace)
{
    // A zero-area triangle at the origin: no direction to fly along.
    Api::Mesh* still = MakeMesh({Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)}, {{0, 1, 2}}, false);
    ExplodedMeshAnimator* spinning = Explode(still, 4.0f, 90.0f, false);
    const std::vector<Vector3> start = Elements(spinning->mesh->GetVertices());
    Frame();
    // One frame's turn about the piece's own random axis and centre (the origin).
    const Api::Quaternion turn = Api::Quaternion::AngleAxis(0.125f * 90.0f, (*spinning->spinAxes)[0]);
    const std::vector<Vector3> after = Elements(spinning->mesh->GetVertices());
    for (size_t k = 0; k < 3; ++k)
        ExpectNear(after[k], turn * start[k], "corner " + std::to_string(k));
    Frames(2);
    ExpectNear((*spinning->centres)[0], Vector3(0, 0, 0), "spins only");
    const std::vector<Vector3> corners = Elements(spinning->mesh->GetVertices());
    // Corners 0 and 1 start 2 apart, and a turn that also stretched the piece would change that
    // distance.
    EXPECT_NEAR(Vector3::Distance(corners[0], corners[1]), 2.0f, 1e-4f) << "a rigid turn";
    EXPECT_TRUE(Elements(spinning->mesh->GetNormals()).empty()) << "positions only without normals";

    // Turned upside down, the object's pieces still fall along the world's gravity.
    Api::Mesh* falling = MakeMesh({Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 0)}, {{0, 1, 2}}, false);
    ExplodedMeshAnimator* dropped = Explode(falling, 4.0f, 90.0f, true);
    // The object is turned after Setup has run its step, and the starting centre is read after
    // that, so the measured move covers just the four frames below. Turned 180 degrees about x,
    // the mesh's +y points down in the world, so the centres have to move towards +y in mesh
    // space.
    dropped->get_transform()->SetEulerDegrees(Vector3(180, 0, 0));
    const Vector3 before = (*dropped->centres)[0];
    Frames(4);
    const Vector3 worldMove = dropped->get_transform()->TransformDirection((*dropped->centres)[0] - before);
    const Vector3 gravity = Api::Physics::get_gravity();
    EXPECT_LT(worldMove.y, 0.0f);
    // Four steps of elapsed * g * dt with elapsed 0.25 .. 0.625.
    EXPECT_NEAR(worldMove.y, gravity.y * (0.25f + 0.375f + 0.5f + 0.625f) * 0.125f, 1e-4f);
}

// An animator that no exploder has set up has no piece data to work on. Three frames show that it
// reports this once and disables itself, since a component left enabled would log again on each
// frame.
TEST_F(PieceAnimation, AnAnimatorAddedByHandComplainsOnceAndStops)
{
    LogCapture log;
    ExplodedMeshAnimator* animator = Host("Stray")->AddComponentOfType<ExplodedMeshAnimator>();
    Frames(3);
    EXPECT_EQ(log.CountContaining(std::string(Support::kEmptyListText) + "ExplodedMeshAnimator" + Support::kAnimatorMisuseFirst +
                                      "MeshExploder" + Support::kAnimatorMisuseSecond + "ExplodedMeshAnimator" +
                                      Support::kAnimatorMisuseClosing,
                                  kLogTypeError),
              1u);
    EXPECT_FALSE(animator->get_enabled());
}
