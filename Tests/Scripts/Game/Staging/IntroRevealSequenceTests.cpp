#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/Game/Staging/IntroRevealSequence.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using Game::IntroRevealSequence;
namespace Api = TavixEngine;

namespace
{
const Api::Vector3 kStart(1.0f, 0.0f, 0.0f);
const Api::Vector3 kTarget(4.0f, 2.0f, -3.0f);
const Api::Color kStartColour(1.0f, 1.0f, 1.0f, 1.0f);
const Api::Color kColourA(1.0f, 0.0f, 0.0f, 1.0f);
const Api::Color kColourB(0.0f, 0.0f, 1.0f, 0.5f);

// The intro object with its sound, a child holding the link to a panel whose mesh has `vertices`
// white vertices, a lid and a hidden last object. Nothing has run yet.
class IntroRevealTest : public TapToMoveScene
{
public:
    void Make(float moveDuration, bool withLid = true, int vertices = IntroRevealSequence::kFadeVertices)
    {
        Api::GameObject* intro = Object("Intro", {"AudioSource"}, Vector3f(kStart.x, kStart.y, kStart.z));
        Api::GameObject* holder = Object("Link");
        holder->get_transform()->SetParentKeepWorld(intro->get_transform());
        Api::GameObject* panel = Object("Panel", {"MeshFilter"});
        holder->AddComponentOfType<Game::LinkedMeshHolder>()->linkedObject = panel;
        panel->GetComponentOfType<Api::MeshFilter>()->set_mesh(WhiteMesh(vertices));
        m_Reveal = intro->AddComponentOfType<IntroRevealSequence>();
        m_Reveal->targetPosition = kTarget;
        m_Reveal->moveDuration = moveDuration;
        m_Reveal->fadeColourA = kColourA;
        m_Reveal->fadeColourB = kColourB;
        m_Reveal->activateAtEnd = Object("Last");
        m_Reveal->activateAtEnd->SetActive(false);
        if (withLid)
            m_Reveal->lidObject = Object("Lid");
    }
    static Api::Mesh* WhiteMesh(int vertices)
    {
        auto* mesh = VortanNew<Api::Mesh>();
        auto* points = System::ArrayOf<Api::Vector3>::New(vertices);
        auto* colours = System::ArrayOf<Api::Color>::New(vertices);
        for (int i = 0; i < vertices; ++i)
        {
            (*points)[i] = Api::Vector3(static_cast<float>(i % 2), static_cast<float>(i / 2), 0.0f);
            (*colours)[i] = kStartColour;
        }
        mesh->SetVertices(points);
        mesh->SetColors(colours);
        return mesh;
    }
    Api::Vector3 Position() const { return m_Reveal->get_transform()->get_position(); }
    // In (-180, 180].
    float LidTurn() const
    {
        const float y = m_Reveal->lidObject->get_transform()->GetEulerDegrees().y;
        return y > 180.0f ? y - 360.0f : y;
    }
    // Up to the frame whose coroutine step starts the glide, the fade and the lid's wait.
    void RunToReveal() { FramesFor(IntroRevealSequence::kRevealDelay); }

    IntroRevealSequence* m_Reveal = nullptr;
    LogCapture m_Log;
};

void ExpectColour(Api::Color actual, Api::Color expected, float tolerance)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}
} // namespace

// Before the reveal nothing moves; the glide ends exactly at the target, for an instant glide too.
TEST_F(IntroRevealTest, TheGlideEndsExactlyAtTheTarget)
{
    for (float duration : {0.0f, 1.5f, 3.0f})
    {
        SCOPED_TRACE(duration);
        Make(duration, false);
        Frames(IntroRevealSequence::kRevealDelay * 60 - 2);
        EXPECT_EQ(Position(), kStart);
        EXPECT_EQ(m_Reveal->fadeProgress, IntroRevealSequence::kFadeIdle);
        Frames(3);
        if (duration > 0.0f)
        {
            EXPECT_NE(Position(), kTarget);
            FramesFor(duration / 2.0);
            const Api::Vector3 half = Position();
            EXPECT_GT(half.x, kStart.x + 0.5f);
            EXPECT_LT(half.x, kTarget.x - 0.5f);
        }
        FramesFor(duration + kSettleSeconds);
        EXPECT_EQ(Position(), kTarget);
        EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
        Api::Object::DestroyImmediate(m_Reveal->get_gameObject(), false);
    }
}

// The lid turns moveDuration - 2 s after the glide starts, over 2 s; the last object follows.
TEST_F(IntroRevealTest, TheLidOpensTwoSecondsBeforeTheGlideEndsAndTheLastObjectFollows)
{
    Make(3.0f);
    RunToReveal();
    FramesFor(1.0 - 4 * kFrameTime);
    EXPECT_EQ(LidTurn(), 0.0f);
    Frames(10);
    EXPECT_LT(LidTurn(), 0.0f);
    EXPECT_GT(LidTurn(), -90.0f);
    FramesFor(IntroRevealSequence::kLidSeconds - 10 * kFrameTime);
    EXPECT_FALSE(m_Reveal->activateAtEnd->get_activeSelf());
    Frames(8);
    EXPECT_NEAR(LidTurn(), -90.0f, 1e-3f);
    EXPECT_TRUE(m_Reveal->activateAtEnd->get_activeSelf());
}

// A glide shorter than 2 s gives the lid's wait no time: it turns with the glide's first frames.
TEST_F(IntroRevealTest, AGlideShorterThanTwoSecondsStartsTheLidAtOnce)
{
    Make(1.5f);
    RunToReveal();
    Frames(4);
    EXPECT_LT(LidTurn(), 0.0f);
    FramesFor(IntroRevealSequence::kLidSeconds);
    EXPECT_TRUE(m_Reveal->activateAtEnd->get_activeSelf());
}

TEST_F(IntroRevealTest, WithoutALidTheGlideAndFadeRunButTheLastObjectStaysHidden)
{
    Make(1.0f, false);
    RunToReveal();
    FramesFor(IntroRevealSequence::kFadeSeconds + kSettleSeconds);
    EXPECT_EQ(Position(), kTarget);
    EXPECT_GE(m_Reveal->fadeProgress, 1.0f);
    EXPECT_FALSE(m_Reveal->activateAtEnd->get_activeSelf());
}

// Each step lerps from the colours the last one wrote, vertices 0 and 1 toward A, 2 and 3 toward B:
// faster than linear, at the targets when the fade's 20 s are up, and then left alone.
TEST_F(IntroRevealTest, TheVertexColoursFadeFromTheirOwnColoursAndStop)
{
    Make(1.0f, false);
    RunToReveal();
    Frames(2);
    ASSERT_NE(m_Reveal->fadeMesh, nullptr);
    FramesFor(IntroRevealSequence::kFadeSeconds / 4);
    System::ArrayOf<Api::Color>* quarter = m_Reveal->fadeMesh->GetColors();
    // A linear fade would have moved a quarter of the way; the compounding steps move further.
    EXPECT_LT((*quarter)[0].g, 0.75f);
    EXPECT_GT((*quarter)[0].g, 0.0f);
    EXPECT_EQ((*quarter)[0].r, 1.0f);
    EXPECT_EQ((*quarter)[1].g, (*quarter)[0].g);
    EXPECT_EQ((*quarter)[2].r, (*quarter)[0].g);

    FramesFor(IntroRevealSequence::kFadeSeconds);
    EXPECT_GE(m_Reveal->fadeProgress, 1.0f);
    System::ArrayOf<Api::Color>* done = m_Reveal->fadeMesh->GetColors();
    for (int i = 0; i < IntroRevealSequence::kFadeVertices; ++i)
    {
        SCOPED_TRACE(i);
        ExpectColour((*done)[i], i < 2 ? kColourA : kColourB, 1e-3f);
    }
    const float before = (*done)[2].a;
    Frames(30);
    EXPECT_EQ((*m_Reveal->fadeMesh->GetColors())[2].a, before);
}

// A mesh with fewer than four colours raises the index error in every frame of the fade, and only
// until the fade's time is up; the glide is not disturbed.
TEST_F(IntroRevealTest, AMeshWithTooFewColoursRaisesOncePerFrameUntilTheFadeEnds)
{
    Make(1.0f, false, 3);
    RunToReveal();
    Frames(2);
    m_Log.Clear();
    constexpr int kFrames = 120;
    Frames(kFrames);
    EXPECT_EQ(m_Log.CountContaining("IndexOutOfRangeException"), static_cast<size_t>(kFrames));
    EXPECT_EQ(m_Log.Count(), static_cast<size_t>(kFrames)) << "nothing else";
    FramesFor(IntroRevealSequence::kFadeSeconds);
    EXPECT_GE(m_Reveal->fadeProgress, 1.0f);
    EXPECT_EQ(Position(), kTarget);
    m_Log.Clear();
    Frames(30);
    EXPECT_EQ(m_Log.Count(), 0u);
}

// The reveal ends at the lookup; the fade it had already set going finds no mesh in each of its frames
// until its time is up.
TEST_F(IntroRevealTest, AChildWithoutTheLinkEndsTheRevealWithTheNullReferenceError)
{
    Make(1.0f);
    Api::Object::DestroyImmediate(m_Reveal->get_transform()->GetChild(0)->get_gameObject()->GetComponentOfType<Game::LinkedMeshHolder>(),
                                  false);
    RunToReveal();
    FramesFor(3.0);
    size_t inReveal = 0;
    for (const LogCapture::Entry& entry : m_Log.Entries())
        inReveal += (entry.message + entry.stackTrace).find("IntroRevealSequence.Start") != std::string::npos ? 1 : 0;
    EXPECT_EQ(inReveal, 1u);
    EXPECT_EQ(Position(), kTarget) << "the glide was started before the lookup";
    EXPECT_EQ(LidTurn(), 0.0f);
    FramesFor(IntroRevealSequence::kFadeSeconds);
    m_Log.Clear();
    Frames(10);
    EXPECT_EQ(m_Log.Count(), 0u);
    EXPECT_FALSE(m_Reveal->activateAtEnd->get_activeSelf());
}
