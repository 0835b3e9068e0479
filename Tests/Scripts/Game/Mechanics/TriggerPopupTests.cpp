#include <gtest/gtest.h>

#include "Scripts/Game/Mechanics/TriggerPopup.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/Mechanics/TriggerContactScene.h"

using namespace TapToMoveTests;
using Game::TriggerPopup;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
const Vector3f kOnPad(0.0f, 0.0f, 0.0f);
const Vector3f kAway(0.0f, 0.0f, 5.0f);
constexpr float kRestDepth = 0.8f;
constexpr float kBadgeSize = 1.5f;

// A pad on its tile with a single pop-up and a badge; a player piece with the tap controller waits
// away from it. The pad's start runs in the first frame.
class TriggerPopupTest : public TriggerContactScene
{
public:
    void SetUp() override
    {
        TriggerContactScene::SetUp();
        m_PadTile = Object("Pad Tile");
        Api::GameObject* pad = TriggerBox("Pad", {"AudioSource"}, kOnPad);
        pad->get_transform()->SetParentKeepWorld(m_PadTile->get_transform());
        pad->get_transform()->set_localScale(Api::Vector3(1.0f, 1.0f, kRestDepth));
        m_Popup = pad->AddComponentOfType<TriggerPopup>();
        m_Popup->popupObject = Object("Popup");
        m_Popup->badgeObject = Object("Badge");
        m_Popup->badgeObject->get_transform()->set_localScale(Api::Vector3(kBadgeSize, kBadgeSize, kBadgeSize));
        m_Player = Piece("Player", Texts::kPlayerTag, true);
        Step();
    }
    // A piece on a tile of its own away from the pad; with the controller switched off, so only its
    // presence counts.
    Api::GameObject* Piece(const char* name, const char* tag, bool withController)
    {
        Api::GameObject* tile = Object("Piece Tile", {}, kAway);
        Api::GameObject* piece = Walker(name, tag, kAway);
        piece->get_transform()->SetParentKeepWorld(tile->get_transform());
        if (withController)
            piece->AddComponentOfType<Game::TapRaycastController>()->set_enabled(false);
        return piece;
    }
    // The piece and its tile move together, so the piece leaves from another parent position.
    void Carry(Api::GameObject* piece, Vector3f position)
    {
        piece->get_transform()->GetParent()->set_position(Api::Vector3(position.x, position.y, position.z));
        MoveTo(piece, position); // the body follows its own transform's changes only
    }
    float PadDepth() const { return m_Popup->get_transform()->get_localScale().z; }
    float PopupHeight() const { return m_Popup->popupObject->get_transform()->get_localScale().y; }
    bool PopupShown() const { return m_Popup->popupObject->get_activeSelf(); }
    float BadgeSize() const { return m_Popup->badgeObject->get_transform()->get_localScale().x; }
    // Opened: pressed, waited, unfolded to 2, the badge shrunk.
    void OpenWith(Api::GameObject* piece)
    {
        Carry(piece, kOnPad);
        StepFor(TriggerPopup::kPressSeconds + TriggerPopup::kUnfoldSeconds + TriggerPopup::kBadgeSeconds + kSettleSeconds);
    }

    Api::GameObject* m_PadTile = nullptr;
    TriggerPopup* m_Popup = nullptr;
    Api::GameObject* m_Player = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(TriggerPopupTest, StartHidesThePopupAndRecordsTheRestingDepth)
{
    EXPECT_FALSE(PopupShown());
    EXPECT_EQ(PopupHeight(), 0.0f);
    EXPECT_FLOAT_EQ(m_Popup->restDepth, kRestDepth);
    EXPECT_TRUE(m_Popup->openAllowed);
}

TEST_F(TriggerPopupTest, ThePlayerArrivingPressesThePadThenUnfoldsThePopupAndShrinksTheBadge)
{
    Carry(m_Player, kOnPad);
    EXPECT_NEAR(PadDepth(), kRestDepth - TriggerPopup::kPressDepth, kEpsilon);
    EXPECT_FALSE(PopupShown()); // still pressing
    StepFor(TriggerPopup::kPressSeconds);
    EXPECT_TRUE(PopupShown());
    EXPECT_GT(PopupHeight(), TriggerPopup::kUnfoldFrom - kEpsilon);
    EXPECT_LT(PopupHeight(), 2.0f);
    StepFor(TriggerPopup::kUnfoldSeconds + kSettleSeconds);
    EXPECT_EQ(PopupHeight(), 2.0f);
    EXPECT_FALSE(m_Popup->openAllowed);
    StepFor(TriggerPopup::kBadgeSeconds); // the badge starts once the pop-up stands
    EXPECT_NEAR(BadgeSize(), kBadgeSize / TriggerPopup::kBadgePulse, kEpsilon);
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

// The fold plays over its 0.3 s on the shown pop-up; its completion hides it.
TEST_F(TriggerPopupTest, ThePlayerLeavingFoldsThePopupThenHidesItAndSwellsTheBadge)
{
    OpenWith(m_Player);
    const float shrunk = BadgeSize();
    Carry(m_Player, kAway);
    EXPECT_TRUE(m_Popup->openAllowed);
    EXPECT_FLOAT_EQ(PadDepth(), kRestDepth);
    Steps(3);
    EXPECT_TRUE(PopupShown());
    EXPECT_GT(PopupHeight(), 0.0f);
    EXPECT_LT(PopupHeight(), 2.0f);
    StepFor(TriggerPopup::kFoldSeconds + kSettleSeconds);
    EXPECT_EQ(PopupHeight(), 0.0f);
    EXPECT_FALSE(PopupShown());
    EXPECT_NEAR(BadgeSize(), shrunk * TriggerPopup::kBadgePulse, kEpsilon);
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

// An arrival during the fold stops it: no late completion hides the pop-up that opened again.
TEST_F(TriggerPopupTest, AnArrivalDuringTheFoldKeepsThePopupShown)
{
    OpenWith(m_Player);
    Carry(m_Player, kAway);
    Steps(3);
    Carry(m_Player, kOnPad);
    StepFor(TriggerPopup::kPressSeconds + TriggerPopup::kUnfoldSeconds + TriggerPopup::kFoldSeconds + kSettleSeconds);
    EXPECT_TRUE(PopupShown());
    EXPECT_EQ(PopupHeight(), 2.0f);
    EXPECT_FALSE(m_Popup->openAllowed);
}

// Who may open the pop-up: the players only with the tap controller on them, the pop-up tag always.
TEST_F(TriggerPopupTest, WhoseArrivalOpens)
{
    struct Case
    {
        const char* tag;
        bool withController;
        bool opens;
    };
    const Case cases[] = {
        {Texts::kPlayerTag, false, false},      {Texts::kPlayerTag, true, true},  {Texts::kSecondPlayerTag, false, false},
        {Texts::kSecondPlayerTag, true, true},  {Texts::kPopupTag, false, true},  {Texts::kTileTag, true, false},
        {nullptr, true, false},
    };
    m_Player->get_transform()->GetParent()->set_position(Api::Vector3(0.0f, 0.0f, -20.0f)); // out of the way
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag != nullptr ? c.tag : "untagged") + (c.withController ? " with controller" : ""));
        Api::GameObject* piece = Piece("Visitor", c.tag, c.withController);
        Step();
        OpenWith(piece);
        EXPECT_EQ(PopupShown(), c.opens);
        EXPECT_EQ(!m_Popup->openAllowed, c.opens);
        Carry(piece, kAway);
        StepFor(TriggerPopup::kFoldSeconds + kSettleSeconds);
        EXPECT_FALSE(PopupShown());
        Api::Object::DestroyImmediate(piece->get_transform()->GetParent()->get_gameObject(), false);
        Step();
        m_Popup->openAllowed = true;
    }
}

TEST_F(TriggerPopupTest, ASecondContactWhileOpenChangesNothing)
{
    OpenWith(m_Player);
    Api::GameObject* second = Piece("Second", Texts::kSecondPlayerTag, true);
    OpenWith(second);
    EXPECT_NEAR(PadDepth(), kRestDepth - TriggerPopup::kPressDepth, kEpsilon);
    EXPECT_EQ(PopupHeight(), 2.0f);
    EXPECT_NEAR(BadgeSize(), kBadgeSize / TriggerPopup::kBadgePulse, kEpsilon); // no second shrink
    EXPECT_FALSE(m_Popup->openAllowed);
}

// Each close scales the badge from where it is, so closes without opens keep growing it.
TEST_F(TriggerPopupTest, RepeatedClosesKeepGrowingTheBadge)
{
    float expected = kBadgeSize;
    for (int i = 0; i < 3; ++i)
    {
        m_Popup->ClosePopup();
        StepFor(TriggerPopup::kBadgeSeconds + kSettleSeconds);
        expected *= TriggerPopup::kBadgePulse;
        EXPECT_NEAR(BadgeSize(), expected, 1e-3f);
        EXPECT_TRUE(m_Popup->openAllowed);
    }
}

// The sequence waiting out the press is not cancelled by a close: it unfolds the pop-up afterwards.
TEST_F(TriggerPopupTest, ACloseDuringThePressLetsTheOpeningFinishAfterIt)
{
    Carry(m_Player, kOnPad);
    Steps(3);
    Carry(m_Player, kAway);
    EXPECT_FALSE(PopupShown());
    EXPECT_FLOAT_EQ(PadDepth(), kRestDepth);
    StepFor(TriggerPopup::kPressSeconds);
    EXPECT_TRUE(PopupShown());
    StepFor(TriggerPopup::kUnfoldSeconds + kSettleSeconds);
    EXPECT_EQ(PopupHeight(), 2.0f);
    EXPECT_FALSE(m_Popup->openAllowed);
}

// A player turned together with the pad leaves the trigger from the same parent position: no close.
TEST_F(TriggerPopupTest, APlayerLeavingWhileSharingThePadsParentPositionDoesNotClose)
{
    OpenWith(m_Player);
    m_Player->get_transform()->GetParent()->set_position(m_PadTile->get_transform()->get_position());
    MoveTo(m_Player, kAway); // the piece alone leaves the trigger
    EXPECT_TRUE(PopupShown());
    EXPECT_FALSE(m_Popup->openAllowed);
}

TEST_F(TriggerPopupTest, ListedPopupsUnfoldTogetherWithoutWaitingAndFoldTogether)
{
    m_Popup->popupObject = nullptr;
    auto* list = System::ArrayOf<Api::GameObject*>::New(2);
    (*list)[0] = Object("Leaf A");
    (*list)[1] = Object("Leaf B");
    m_Popup->popupObjects = list;
    m_Popup->HidePopups();
    EXPECT_FALSE((*list)[1]->get_activeSelf());

    Carry(m_Player, kOnPad);
    StepFor(TriggerPopup::kPressSeconds);
    EXPECT_FALSE(m_Popup->openAllowed); // no wait for the unfolding
    StepFor(TriggerPopup::kUnfoldSeconds + kSettleSeconds);
    for (Api::GameObject* leaf : *list)
    {
        EXPECT_TRUE(leaf->get_activeSelf());
        EXPECT_NEAR(leaf->get_transform()->get_localScale().y, 2.0f, kEpsilon);
    }
    EXPECT_NEAR(BadgeSize(), kBadgeSize, kEpsilon); // the badge belongs to the single pop-up
    Carry(m_Player, kAway);
    Steps(3);
    for (Api::GameObject* leaf : *list)
    {
        EXPECT_TRUE(leaf->get_activeSelf()); // folding
        EXPECT_LT(leaf->get_transform()->get_localScale().y, 2.0f);
    }
    StepFor(TriggerPopup::kFoldSeconds + kSettleSeconds);
    for (Api::GameObject* leaf : *list)
    {
        EXPECT_FALSE(leaf->get_activeSelf());
        EXPECT_EQ(leaf->get_transform()->get_localScale().y, 0.0f);
    }
}

TEST_F(TriggerPopupTest, WithNothingToPopTheContactOnlyPressesThePad)
{
    m_Popup->popupObject = nullptr;
    OpenWith(m_Player);
    EXPECT_NEAR(PadDepth(), kRestDepth - TriggerPopup::kPressDepth, kEpsilon);
    EXPECT_FALSE(m_Popup->openAllowed);
    Carry(m_Player, kAway);
    EXPECT_FLOAT_EQ(PadDepth(), kRestDepth);
    EXPECT_NEAR(BadgeSize(), kBadgeSize, kEpsilon);
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

TEST_F(TriggerPopupTest, ANullListEntryEndsTheOpeningWithTheNullReferenceError)
{
    m_Popup->popupObject = nullptr;
    m_Popup->popupObjects = System::ArrayOf<Api::GameObject*>::New(1);
    OpenWith(m_Player);
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 1u);
    EXPECT_TRUE(m_Popup->openAllowed); // the sequence never reached its end
}
