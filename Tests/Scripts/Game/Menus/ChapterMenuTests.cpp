#include <gtest/gtest.h>

#include "Scripts/Game/Menus/CarouselNeighbours.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/Menus/MenuScene.h"

using namespace MenuTests;
using Game::ChapterMenu;

namespace
{
constexpr float kEpsilon = 1e-4f;
// Refresh values on the 640-pixel screen: 200 pixels from the centre, 400 pixels.
constexpr float kNearScale = 1.0f - 200.0f / kWidth * 1.5f; // 0.53125
constexpr float kFarScale = 1.0f - 400.0f / kWidth * 1.5f;  // 0.0625
constexpr float kStarHiddenY = 1350.0f;                     // 900 x 1.5

class ChapterMenuTest : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        BuildMenu();
    }
    // Level 2 open (par 3), level 5 unlocked, no finish to play: started and settled.
    void OpenAtLevelTwo()
    {
        Store(Texts::kUnlockedLevelKey, 5);
        Store(Texts::kCurrentLevelKey, 2);
        FramesFor(1.0);
    }
    void Press(float x) { Pointer(x, 500.0f), m_Chapter->HandlePress(); }
    void Drag(float x) { Pointer(x, 500.0f), m_Chapter->HandleDrag(); }
    void Release(float x) { Pointer(x, 500.0f), m_Chapter->HandleRelease(); }
    bool Shown(Api::UI::Graphic* star) const { return star->get_enabled(); }
};
} // namespace

TEST(ChapterMenuRules, StarsComeFromTheBestMovesAgainstThePar)
{
    const struct
    {
        int32_t par, best, stars;
    } cases[] = {{5, 0, 0}, {5, 1, 3}, {5, 5, 3}, {5, 6, 2}, {5, 7, 2}, {5, 8, 1}, {5, 30, 1}, {0, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ChapterMenu::StarCount(c.par, c.best), c.stars) << c.par << " " << c.best;
}

TEST(ChapterMenuRules, AReleasePagesOnlyPastFortyPixelsAndBeyondTheThresholds)
{
    using Swipe = ChapterMenu::Swipe;
    const float home = 320.0f; // thresholds 288 and 352
    const struct
    {
        float travel, x;
        Swipe swipe;
    } cases[] = {
        {41.0f, 287.0f, Swipe::Next}, {41.0f, 288.0f, Swipe::Settle},   {40.0f, 100.0f, Swipe::Settle}, {41.0f, 353.0f, Swipe::Previous},
        {41.0f, 352.0f, Swipe::Settle}, {300.0f, 320.0f, Swipe::Settle}, {5.0f, 900.0f, Swipe::Settle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChapterMenu::SwipeDecision(c.travel, c.x, home), c.swipe) << c.travel << " " << c.x;
}

// The two menus share one list of fixes; they differ only in the second next item at the unlocked level.
TEST(ChapterMenuRules, TheNeighbourFixesOfBothMenus)
{
    const struct
    {
        int32_t index, unlocked;
        bool secondNextDimmed;
        float alphas[4]; // -1: untouched
    } cases[] = {
        {0, 0, false, {0.0f, 0.05f, 0.0f, -1.0f}},    {0, 0, true, {0.0f, 0.05f, 0.0f, 0.05f}},
        {1, 2, false, {-1.0f, -1.0f, 0.0f, 0.05f}},   {5, 20, false, {-1.0f, -1.0f, -1.0f, -1.0f}},
        {39, 39, false, {-1.0f, 0.05f, -1.0f, 0.0f}}, {39, 39, true, {-1.0f, 0.05f, -1.0f, 0.05f}},
        {38, 39, false, {-1.0f, -1.0f, -1.0f, 0.05f}}, {38, 40, true, {-1.0f, -1.0f, -1.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        float alphas[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
        Game::CarouselNeighbours::Apply(c.index, 39, c.unlocked, c.secondNextDimmed, [&](int32_t child, float alpha) { alphas[child] = alpha; });
        for (int child = 0; child < 4; ++child)
            EXPECT_FLOAT_EQ(alphas[child], c.alphas[child]) << c.index << " " << c.unlocked << " child " << child;
    }
}

// Scale and alpha by the distance from the screen centre, the scale floored, the alpha not, then the
// fixes by the stored index.
TEST_F(ChapterMenuTest, TheRefreshFadesItemsByTheirDistanceAndFixesTheNeighbours)
{
    const struct
    {
        int32_t index, unlocked;
        float alphas[4];
    } cases[] = {
        {0, 0, {0.0f, 0.05f, 0.0f, kFarScale}},
        {1, 2, {kNearScale, kNearScale, 0.0f, 0.05f}},
        {5, 20, {kNearScale, kNearScale, kFarScale, kFarScale}},
        {3, 3, {kNearScale, 0.05f, kFarScale, kFarScale}},
        {39, 39, {kNearScale, 0.05f, kFarScale, 0.0f}},
    };
    for (const auto& c : cases)
    {
        m_Chapter->currentLevelIndex = c.index;
        m_Chapter->unlockedLevelIndex = c.unlocked;
        m_Chapter->RefreshItems();
        for (int child = 0; child < 4; ++child)
            EXPECT_NEAR(Alpha(child), c.alphas[child], kEpsilon) << c.index << " child " << child;
        EXPECT_NEAR(Alpha(4), 1.0f, kEpsilon);
    }
    EXPECT_NEAR(m_Items[2]->get_transform()->get_localScale().x, kFarScale, kEpsilon) << "no floor before the start";
    m_Chapter->minItemScale = kNearScale;
    m_Chapter->RefreshItems();
    EXPECT_NEAR(m_Items[2]->get_transform()->get_localScale().y, kNearScale, kEpsilon) << "floored";
    EXPECT_NEAR(Alpha(2), kFarScale, kEpsilon) << "the alpha is the unfloored value";
}

// The reveal drops the earned stars from their waiting height to their rest (par 3 at level 2).
TEST_F(ChapterMenuTest, TheRevealShowsTheStarsTheBestMovesEarn)
{
    const struct
    {
        int32_t best;
        bool par, nearPar, finish;
    } cases[] = {{0, false, false, false}, {3, true, true, true}, {2, true, true, true}, {5, false, true, true}, {6, false, false, true}};
    Store(Texts::kUnlockedLevelKey, 5);
    Store(Texts::kCurrentLevelKey, 2);
    Frame();
    EXPECT_EQ(m_Chapter->starHiddenY, 1350);
    EXPECT_FLOAT_EQ(Y(m_Chapter->parStar), kStarHiddenY);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.best);
        Store(Texts::kBestMovesKeys[2], c.best);
        m_Chapter->StartCoroutineFromEnumerator(Game::AsEnumerator(m_Chapter->RevealStars()));
        EXPECT_FLOAT_EQ(Y(m_Chapter->finishStar), kStarHiddenY);
        FramesFor(1.0);
        EXPECT_EQ(Shown(m_Chapter->parStar), c.par);
        EXPECT_EQ(Shown(m_Chapter->nearParStar), c.nearPar);
        EXPECT_EQ(Shown(m_Chapter->finishStar), c.finish);
        for (Api::UI::Graphic* star : {m_Chapter->parStar, m_Chapter->nearParStar, m_Chapter->finishStar})
            EXPECT_NEAR(Y(star), kStarRestY, kEpsilon);
    }
}

// Stored progress outside its range (a best of -3 would earn every star, an unlocked level of 1000
// every chapter) is ignored with a warning: the menu reads no record and level 0 unlocked.
TEST_F(ChapterMenuTest, StoredProgressOutOfRangeIsIgnoredWithAWarning)
{
    LogCapture log;
    Store(Texts::kUnlockedLevelKey, 1000);
    Store(Texts::kCurrentLevelKey, 2);
    Store(Texts::kBestMovesKeys[2], -3);
    Frame();
    EXPECT_EQ(m_Chapter->unlockedLevelIndex, 0);
    EXPECT_GE(log.CountContaining("The stored value 1000 of \"UnlockedLevel\" is outside 0 to 45 and is ignored"), 1u);
    m_Chapter->StartCoroutineFromEnumerator(Game::AsEnumerator(m_Chapter->RevealStars()));
    FramesFor(1.0);
    EXPECT_EQ(m_Chapter->bestMoves, 0);
    for (Api::UI::Graphic* star : {m_Chapter->parStar, m_Chapter->nearParStar, m_Chapter->finishStar})
        EXPECT_FALSE(Shown(star));
    EXPECT_GE(log.CountContaining("The stored value -3 of \"BestMoves3\" is outside 0 to 2147483647 and is ignored"), 1u);
}

// A drag of 100 pixels to the left lifts the stars 150 pixels and moves the carousel 80; its release
// pages the level-select menu to the next level and settles back at the centre.
TEST_F(ChapterMenuTest, ASwipeToTheLeftPagesToTheNextLevelAndSettles)
{
    OpenAtLevelTwo();
    ASSERT_FLOAT_EQ(m_Chapter->homeX, kCentreX);
    Press(400.0f);
    Drag(300.0f);
    EXPECT_FLOAT_EQ(CarouselX(), kCentreX - 80.0f);
    EXPECT_FLOAT_EQ(Y(m_Chapter->parStar), kStarRestY + 150.0f);
    EXPECT_FLOAT_EQ(m_Chapter->parStar->GetVertexColor().a, 1.0f);
    Release(300.0f);
    EXPECT_EQ(m_Menu->currentLevel, 3);
    FramesFor(0.7);
    EXPECT_NEAR(CarouselX(), kCentreX, kEpsilon);
    EXPECT_NEAR(m_Items[4]->get_transform()->get_localScale().x, 1.0f, kEpsilon);
    EXPECT_NEAR(m_Items[0]->get_transform()->get_localScale().x, m_Chapter->minItemScale, kEpsilon);
    EXPECT_FLOAT_EQ(Alpha(0), 0.4f);
    EXPECT_FLOAT_EQ(Alpha(3), 0.4f) << "level 5 is unlocked: no fix at level 3";
}

// A drag far past the thresholds released within 40 pixels of the press only settles; at the unlocked
// level a drag to the left moves nothing; at level 0 a drag to the right snaps back.
TEST_F(ChapterMenuTest, TapsLockedLevelsAndTheFirstLevelDoNotPage)
{
    OpenAtLevelTwo();
    Press(400.0f);
    Drag(100.0f);
    Release(430.0f);
    EXPECT_EQ(m_Menu->currentLevel, 2) << "a tap";
    FramesFor(0.7);

    Store(Texts::kUnlockedLevelKey, 2);
    m_Chapter->unlockedLevelIndex = 2;
    Press(400.0f);
    Drag(200.0f);
    EXPECT_FLOAT_EQ(CarouselX(), kCentreX) << "the next level is locked";
    EXPECT_FLOAT_EQ(Y(m_Chapter->parStar), kStarRestY) << "no star lifted";
    Release(200.0f);
    EXPECT_EQ(m_Menu->currentLevel, 2);
    FramesFor(0.7);

    m_Menu->ShowLevel(0);
    Press(300.0f);
    Drag(400.0f);
    EXPECT_FLOAT_EQ(CarouselX(), kCentreX);
    EXPECT_FLOAT_EQ(Alpha(1), 0.4f);
    EXPECT_FLOAT_EQ(m_Items[4]->get_transform()->get_localScale().x, 1.0f);
    Release(400.0f);
    EXPECT_EQ(m_Menu->currentLevel, 0);
}

// Back from finishing the newest level: the overlay stays up, the stars are dismissed at 0.9 s, the
// carousel scrolls to the previous item's place from 1.4 s, and its completion pages to the new level,
// ends the overlay and starts the pulse.
TEST_F(ChapterMenuTest, TheAutomaticAdvanceScrollsOnToTheNewlyUnlockedLevel)
{
    Store(Texts::kUnlockedLevelKey, 3);
    Store(Texts::kCurrentLevelKey, 2);
    Store(Texts::kLevelFinishedKey, 1);
    Store(Texts::kBestMovesKeys[2], 3);
    Pointer(kCentreX, 500.0f);
    Frame();
    EXPECT_EQ(m_Menu->currentLevel, 2);
    FramesFor(0.95);
    EXPECT_TRUE(m_Overlay->get_activeSelf());
    EXPECT_TRUE(Shown(m_Chapter->parStar)) << "dismissed at rest";
    EXPECT_GT(Y(m_Chapter->finishStar), kStarRestY);
    FramesFor(0.5);
    EXPECT_LT(CarouselX(), kCentreX) << "scrolling";
    EXPECT_TRUE(m_Overlay->get_activeSelf());
    FramesFor(0.5);
    EXPECT_FALSE(m_Overlay->get_activeSelf());
    EXPECT_EQ(m_Menu->currentLevel, 3);
    EXPECT_TRUE(m_Chapter->pulsing);
    FramesFor(0.6);
    EXPECT_NEAR(CarouselX(), kCentreX, kEpsilon);
    const float grey = m_Items[4]->GetVertexColor().r;
    EXPECT_GE(grey, 0.6f);
    EXPECT_LE(grey, 1.0f);
    Press(kCentreX);
    EXPECT_FALSE(m_Chapter->pulsing);
    EXPECT_EQ(m_Items[4]->GetVertexColor().r, 1.0f);
}

namespace
{
// Where the pointer last rested when the menu starts: x and y from the bottom left.
class ChapterMenuAdvance : public ChapterMenuTest, public testing::WithParamInterface<std::pair<float, float>>
{
};
} // namespace

// The automatic advance pages by the carousel's own scroll, wherever the pointer last rested: also
// at the screen's origin and within 40 pixels of it, where a tap in the bottom left corner of the
// scene before leaves it.
TEST_P(ChapterMenuAdvance, PagesToTheNewlyUnlockedLevelWhereverThePointerRests)
{
    Store(Texts::kUnlockedLevelKey, 3);
    Store(Texts::kCurrentLevelKey, 2);
    Store(Texts::kLevelFinishedKey, 1);
    Pointer(GetParam().first, GetParam().second);
    FramesFor(2.0);
    EXPECT_FALSE(m_Overlay->get_activeSelf());
    EXPECT_EQ(m_Menu->currentLevel, 3);
}

INSTANTIATE_TEST_SUITE_P(PointerRests, ChapterMenuAdvance,
                         testing::Values(std::pair{kCentreX, 500.0f}, std::pair{20.0f, 16.0f}, std::pair{0.0f, 0.0f}));
