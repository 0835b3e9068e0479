/*
 * Exercises the static tween creators before a single frame runs: which table they queue, which
 * component they attach and what they change on the host at once. A test builds a table, hands it
 * to a creator and reads the pending list, where the newest table stands first. The "from"
 * creators also move, turn or colour the host immediately and queue the way back to its former
 * state. The pending list is static, so the fixture empties it around each test, and a test that
 * counts its entries twice clears it in between.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenFrames.h"

using namespace EngineApiTests;
using namespace Support;
using namespace TweenTests;
namespace Api = TavixEngine;
using System::Collections::Hashtable;
using TavixEngine::Color;
using TavixEngine::Vector3;

namespace
{
using TweenCreators = TweenFrames;

// The list grows at the front, so index 0 is the table of the latest creator call and higher
// indexes are older ones.
Hashtable* Queued(int index = 0)
{
    return Tweener::PendingTables()->get_Item(index);
}

System::Object* Entry(Hashtable* table, const char* key)
{
    return table->get_Item(TweenText(key));
}

std::string TextOf(Hashtable* table, const char* key)
{
    return VortanCast<System::String>(Entry(table, key))->ToUtf8();
}

Vector3 VectorOf(Hashtable* table, const char* key)
{
    return VortanUnbox<Vector3>(Entry(table, key));
}
} // namespace

TEST_F(TweenCreators, KindAndVariantReplaceACallersValuesAndTheCallersTableKeepsItsKeys)
{
    Api::GameObject* host = Host();
    // The key "Amount" and the int 2 are input for the normalising step: the queued copy must
    // answer to KeyAmount, and the 2 must come back as a float box in this same table.
    Hashtable* mine = Table({{"Amount", V3(1.0f, 2.0f, 3.0f)}, {KeyKind, Text("mine")}, {"Time", VortanBoxValue(2)}});
    Tweener::TweenRotationTurns(host, mine);
    Hashtable* queued = Queued();
    EXPECT_NE(queued, mine) << "the creator works on the normalised copy";
    EXPECT_EQ(TextOf(queued, KeyKind), KindRotate);
    EXPECT_EQ(TextOf(queued, KeyVariant), VariantBy);
    // The amount is still counted in turns here. The factor of 360 comes in only when the tween
    // prepares its endpoints.
    EXPECT_EQ(VectorOf(queued, KeyAmount).y, 2.0f);
    EXPECT_TRUE(VortanIsBoxOf<float>(mine->get_Item(Text("Time")))) << "only the numbers change in place";
    EXPECT_TRUE(mine->ContainsKey(Text("Amount")));
    EXPECT_FALSE(mine->ContainsKey(TweenText(KeyVariant)));
    // The component is attached and knows its kind within the creator call, as no frame has run
    // yet.
    EXPECT_EQ(Newest(host)->kind->ToUtf8(), KindRotate);
}

TEST_F(TweenCreators, EasingIsLinearForColoursAndValuesAndNoneForImpulsesWhateverTheCallerSays)
{
    struct Case
    {
        void (*create)(Api::GameObject*, Hashtable*);
        // Null means that the caller names no curve, and the key is then left out of the table
        // instead of being stored with a null value.
        System::Object* given;
        int expected; // -1: no entry
    };
    // The lambda captures nothing, so it converts to the plain function pointer in Case.
    // TweenValue refuses a table without an on-step message, so a bare call would queue nothing.
    auto fadeValue = [](Api::GameObject* host, Hashtable* args) {
        args->Add(TweenText(KeyOnStep), Text("Stepped"));
        args->Add(TweenText(KeyStartValue), Box(0.0f));
        args->Add(TweenText(KeyEndValue), Box(1.0f));
        Tweener::TweenValue(host, args);
    };
    // The rows pair creators with and without a caller's curve. Colour tweens fall back to 21 but
    // keep a given BounceOut as 24, while impulses end up with 32 even when QuadraticOut is given.
    // The last row gets no entry at all, so a position tween's default is not written into the
    // table.
    const Case cases[] = {
        {&Tweener::TweenColourTo, nullptr, 21},
        {&Tweener::TweenFadeFrom, nullptr, 21},
        {fadeValue, nullptr, 21},
        {&Tweener::TweenColourTo, VortanBoxValue(EaseCurve::BounceOut), 24},
        {&Tweener::TweenImpulseScale, VortanBoxValue(EaseCurve::QuadraticOut), 32},
        {&Tweener::TweenImpulsePosition, nullptr, 32},
        {&Tweener::TweenPositionBy, nullptr, -1},
    };
    for (const Case& c : cases)
    {
        // CountAll covers the whole pending list, so a table left by the previous row would make
        // the count 2.
        ClearPendingTables();
        Hashtable* args = Table({});
        if (c.given != nullptr)
            args->Add(TweenText(KeyEaseCurve), c.given);
        c.create(Host(), args);
        ASSERT_EQ(Tweener::CountAll(), 1);
        if (c.expected < 0)
            EXPECT_FALSE(Queued()->ContainsKey(TweenText(KeyEaseCurve)));
        else
            EXPECT_EQ(static_cast<int>(VortanUnbox<EaseCurve>(Entry(Queued(), KeyEaseCurve))), c.expected);
    }
}

TEST_F(TweenCreators, ATransformTargetExpandsIntoThreeValuesButADerivedTransformStays)
{
    Api::GameObject* target = Host("Target");
    target->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
    target->get_transform()->set_localScale(Vector3(4.0f, 4.0f, 4.0f));
    target->get_transform()->SetEulerDegrees(Vector3(0.0f, 30.0f, 0.0f));
    // Only the scale key is given, yet the plain transform under it fills position, rotation and
    // scale in the queued table.
    Tweener::TweenScaleTo(Host(), Table({{KeyScale, target->get_transform()}}));
    Hashtable* queued = Queued();
    EXPECT_EQ(VectorOf(queued, KeyPosition).z, 3.0f);
    EXPECT_NEAR(VectorOf(queued, KeyRotation).y, 30.0f, 1e-4f);
    EXPECT_EQ(VectorOf(queued, KeyScale).x, 4.0f);

    Api::GameObject* panel = Host("Panel");
    Api::RectTransform* rect = panel->AddComponentOfType<Api::RectTransform>();
    ASSERT_TRUE(Api::Object::IsAlive(rect));
    Tweener::TweenPositionTo(Host(), Table({{KeyPosition, rect}}));
    // The entry is the same object that went in, and no scale entry appears beside it, so nothing
    // was read out of the derived transform.
    EXPECT_EQ(Entry(Queued(), KeyPosition), rect);
    EXPECT_FALSE(Queued()->ContainsKey(TweenText(KeyScale)));

    // The key is present with a null value. That is not treated like a missing key: the creator
    // call itself raises.
    EXPECT_NE(Raised([&] { Tweener::TweenRotationTo(Host(), Table({{KeyRotation, nullptr}})); }).find("NullReferenceException"),
              std::string::npos);
}

TEST_F(TweenCreators, ColourChildrenAreQueuedFirstAsMarkedCopiesUnlessChildrenAreRefused)
{
    Api::GameObject* parent = Host("Parent");
    // Two children with one grandchild each make, together with the parent, the five tables
    // counted below.
    for (const char* name : {"A", "B"})
    {
        Api::GameObject* child = Host(name);
        child->get_transform()->SetParent(parent->get_transform(), true);
        Host("Grandchild")->get_transform()->SetParent(child->get_transform(), true);
    }
    Tweener::TweenColourTo(parent, Table({{KeyOpacity, Box(0.5f)}}));
    ASSERT_EQ(Tweener::CountAll(), 5);
    EXPECT_EQ(VortanCast<Api::GameObject>(Entry(Queued(0), KeyHost)), parent) << "the parent's table comes last, at the front";
    EXPECT_FALSE(Queued(0)->ContainsKey(TweenText(KeyChildCopy)));
    // The mark has an effect later: a tween whose table carries it sends no step callback, so one
    // request on a parent does not report once for each descendant.
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(VortanUnbox<bool>(Entry(Queued(i), KeyChildCopy)));
    // Each child recurses before it is queued itself: A's grandchild, A, B's grandchild, B, the parent.
    EXPECT_EQ(VortanCast<Api::GameObject>(Entry(Queued(4), KeyHost))->get_name()->ToUtf8(), "Grandchild");
    // Inserting at the front reverses the queueing order: index 4 was queued first, and index 1 is
    // the last child before the parent.
    EXPECT_EQ(VortanCast<Api::GameObject>(Entry(Queued(3), KeyHost))->get_name()->ToUtf8(), "A");
    EXPECT_EQ(VortanCast<Api::GameObject>(Entry(Queued(1), KeyHost))->get_name()->ToUtf8(), "B");

    // Without this the parent's new table would be counted on top of the five from above.
    ClearPendingTables();
    Tweener::TweenColourTo(parent, Table({{KeyRecurseChildren, VortanBoxValue(false)}}));
    EXPECT_EQ(Tweener::CountAll(), 1);
}

TEST_F(TweenCreators, ColourFromColoursTheHostAtOnceAndTweensBackToItsColour)
{
    Api::GameObject* lamp = Host("Lamp");
    Api::Light* light = lamp->AddComponentOfType<Api::Light>();
    light->set_color(Color(1.0f, 0.5f, 0.25f, 1.0f));
    // The amount acts as the alpha and the red part replaces red alone, so the light turns to (0,
    // 0.5, 0.25, 0.5) during the call.
    Tweener::TweenColourFrom(lamp, Table({{KeyAmount, Box(0.5f)}, {KeyRedPart, Box(0.0f)}}));
    EXPECT_EQ(light->get_color().a, 0.5f);
    EXPECT_EQ(light->get_color().r, 0.0f);
    // The amount has to leave the queued table, because it would override the alpha of the end
    // colour and the light would return to 0.5 instead of 1.
    EXPECT_FALSE(Queued()->ContainsKey(TweenText(KeyAmount)));
    const Color back = VortanUnbox<Color>(Entry(Queued(), KeyColour));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.a, 1.0f);

    // White is given, but the queued end is the host's own colour, and this host has nothing to
    // take one from.
    Tweener::TweenColourFrom(Host("Bare"), Table({{KeyColour, VortanBoxValue(Color(1.0f, 1.0f, 1.0f, 1.0f))}}));
    EXPECT_EQ(VortanUnbox<Color>(Entry(Queued(), KeyColour)).a, 0.0f) << "no holder: the colour is (0,0,0,0)";
}

TEST_F(TweenCreators, PositionFromAPathKeepsOrExtendsItsPointsAndPutsTheHostOnTheFirst)
{
    Api::GameObject* host = Host();
    host->get_transform()->set_position(Vector3(2.0f, 0.0f, 0.0f));
    // The last point equals the host's position, so the path already ends where the host has to
    // return to. The first point is where the host is put.
    auto* points = Vector3Array::New(2);
    points->Data()[0] = Vector3(0.0f, 1.0f, 0.0f);
    points->Data()[1] = Vector3(2.0f, 0.0f, 0.0f);
    Tweener::TweenPositionFrom(host, Table({{KeyWaypoints, points}}));
    EXPECT_EQ(Position(host).y, 1.0f);
    auto* kept = VortanCast<Vector3Array>(Entry(Queued(), KeyWaypoints));
    EXPECT_EQ(kept->Length(), 2) << "the last point is the host's position: no point added";
    EXPECT_NE(kept, points) << "a copy";

    Api::GameObject* other = Host("Other");
    other->get_transform()->set_position(Vector3(5.0f, 0.0f, 0.0f));
    // The same points end at x 2 while this host stands at x 5, so its position is appended as a
    // third point.
    Tweener::TweenPositionFrom(other, Table({{KeyWaypoints, points}}));
    auto* extended = VortanCast<Vector3Array>(Entry(Queued(), KeyWaypoints));
    ASSERT_EQ(extended->Length(), 3);
    EXPECT_EQ(extended->Data()[2].x, 5.0f);

    Api::GameObject* still = Host("Still");
    Tweener::TweenPositionFrom(still, Table({{KeyPosition, Text("nowhere")}}));
    EXPECT_EQ(Position(still).x, 0.0f) << "a value of another type leaves the host where it is";

    // An empty path has no first point to put the host on, and the index error reaches the caller.
    EXPECT_NE(Raised([&] { Tweener::TweenPositionFrom(Host(), Table({{KeyWaypoints, Vector3Array::New(0)}})); })
                  .find("IndexOutOfRangeException"),
              std::string::npos);
}

TEST_F(TweenCreators, FaceFromTurnsOnlyTheNamedAxisAndTweensBack)
{
    Api::GameObject* host = Host();
    host->get_transform()->SetEulerDegrees(Vector3(10.0f, 0.0f, 0.0f));
    // Seen from the origin the target lies along +x and 45 degrees up. Facing it fully would tilt
    // the host as well; limited to y, only the turn of 90 degrees is taken and x keeps its 10.
    Tweener::TweenFaceFrom(host, Table({{KeyFaceTarget, V3(5.0f, 5.0f, 0.0f)}, {KeySingleAxis, Text(KeyY)}}));
    const Vector3 now = Angles(host);
    EXPECT_NEAR(now.x, 10.0f, 1e-3f);
    EXPECT_NEAR(now.y, 90.0f, 1e-3f);
    EXPECT_NEAR(VectorOf(Queued(), KeyRotation).x, 10.0f, 1e-3f);
    EXPECT_EQ(TextOf(Queued(), KeyKind), KindRotate);
    EXPECT_NE(Raised([&] { Tweener::TweenFaceFrom(Host(), Table({})); }).find("NullReferenceException"), std::string::npos);
}

TEST_F(TweenCreators, RefusedRequestsLogAndQueueNothing)
{
    LogCapture log;
    // With no overlay object both screen-fade creators log one error each, hence the count of 2.
    Tweener::screenFadeObject = nullptr;
    Tweener::ScreenFadeTo(1.0f, 1.0f);
    Tweener::ScreenFadeFrom(Table({}));
    EXPECT_EQ(log.CountContaining("no screen-fade overlay", kLogTypeError), 2u);

    Api::GameObject* host = Host();
    Tweener::TweenValue(host, Table({{KeyStartValue, Box(0.0f)}, {KeyEndValue, Box(1.0f)}}));
    EXPECT_EQ(log.CountContaining("needs an on-step message", kLogTypeError), 1u);
    // The on-step message is there to get past the check above, so that the Vector4 start value is
    // what gets refused.
    Tweener::TweenValue(host, Table({{KeyOnStep, Text("Stepped")},
                                     {KeyStartValue, VortanBoxValue(Api::Vector4(0.0f, 0.0f, 0.0f, 0.0f))},
                                     {KeyEndValue, Box(1.0f)}}));
    EXPECT_EQ(log.CountContaining("not supported", kLogTypeError), 1u);
    EXPECT_EQ(Tweener::CountAll(), 0);
    EXPECT_EQ(Tweener::CountOn(host), 0);
}

TEST_F(TweenCreators, ZeroMoveQueuesAMoveByNothingInNoTime)
{
    Api::GameObject* host = Host();
    Tweener::TweenZeroMove(host);
    EXPECT_EQ(TextOf(Queued(), KeyVariant), VariantBy);
    EXPECT_EQ(VortanUnbox<float>(Entry(Queued(), KeyDuration)), 0.0f);
    EXPECT_EQ(VectorOf(Queued(), KeyAmount).x, 0.0f);
    // The duration is on the component already, although no frame has run since the call.
    EXPECT_EQ(Newest(host)->duration, 0.0f);
}
