/*
 * Checks the components that size a canvas or a single rect: the canvas scaler, the content size
 * fitter and the aspect ratio fitter. The scaler turns the screen's size and density into a scale
 * factor and reference pixels, and writes both to its canvas when it is enabled and on Update. The
 * screen is global state, so a test sets its size first and the fixture resets it afterwards. The
 * content fitter takes effect in a layout rebuild, whereas the aspect fitter resizes its rect as
 * soon as its rule is set.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

using namespace LayoutTests;
using Node = TavixEngine::GameObject;
using TavixEngine::RectTransform;
using TavixEngine::Vector2;

namespace
{
RectTransform* RectOf(Node* object)
{
    return VortanAs<RectTransform>(object->get_transform());
}

class CanvasScalerSuite : public testing::Test
{
protected:
    void SetUp() override
    {
        // A screen manager may already exist when the suite runs. The flag records whether this
        // fixture made one, so that TearDown removes no other.
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ShellSetDeviceModel(nullptr); // a machine of unknown density
    }
    void TearDown() override
    {
        // Rebuilds still queued by the test run here, while the objects they refer to exist;
        // destroying the objects first would leave the queue with dead entries.
        TavixEngine::Canvas::SendWillRenderCanvases();
        m_Objects.DestroyAll();
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
    }
    // A root canvas in the render mode with a scaler set up by the caller before it is enabled.
    template <class Setup>
    CanvasScaler* NewScaler(int renderMode, Setup setup)
    {
        Node* object = m_Objects.Object("canvas");
        // Each call replaces m_Canvas, so a test reads the canvas of the scaler it made last.
        m_Canvas = object->AddComponentOfType<TavixEngine::Canvas>();
        static_cast<::UI::Canvas*>(ScriptingObjectToNative(m_Canvas))->SetStoredRenderMode(renderMode);
        // On an active object the scaler would be enabled as soon as it is added, with default
        // settings. Inactive, it waits until the setup has run, and activating it then applies the
        // scale once with the final values.
        object->SetActive(false);
        CanvasScaler* scaler = object->AddComponentOfType<CanvasScaler>();
        setup(scaler);
        object->SetActive(true);
        return scaler;
    }

    UiFrameworkTests::MadeObjects m_Objects;
    TavixEngine::Canvas* m_Canvas = nullptr;
    bool m_OwnsScreen = false;
};
} // namespace

TEST_F(CanvasScalerSuite, EachScalingKindGivesTheCanvasItsFactorAndReferencePixels)
{
    struct Case
    {
        const char* what;
        int renderMode;
        ScaleKind kind;
        MatchRule rule;
        float blend;
        float scale;
        float refPixels;
    };
    // The ratios of the 1600 by 900 screen to the design resolution are 2 and 1.5. A blend of 0.5
    // averages their logarithms, giving the square root of 2 * 1.5 = 3, about 1.732, where a plain
    // average would give 1.75. For physical points the unknown density falls back to 96 dots per
    // inch, so the scale is 96 / 72 and the reference pixels become 100 * 72 / 96 = 75.
    const Case cases[] = {
        {"by the width", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleByScreen, MatchRule::MatchBlend, 0.0f, 2.0f, 100.0f},
        {"by the height", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleByScreen, MatchRule::MatchBlend, 1.0f, 1.5f, 100.0f},
        {"the geometric mean", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleByScreen, MatchRule::MatchBlend, 0.5f,
         1.7320508f, 100.0f},
        {"a blend beyond 1 is cut to 1", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleByScreen, MatchRule::MatchBlend, 3.0f,
         1.5f, 100.0f},
        {"the smaller ratio", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleByScreen, MatchRule::MatchSmaller, 0.0f, 1.5f,
         100.0f},
        {"the larger ratio", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleByScreen, MatchRule::MatchLarger, 0.0f, 2.0f,
         100.0f},
        {"physical points at an unknown density", ::UI::ScreenSpaceOverlay, ScaleKind::ScaleFixedPhysical,
         MatchRule::MatchBlend, 0.0f, 96.0f / 72.0f, 75.0f},
        {"world space takes the bitmap pixels whatever the kind", ::UI::WorldSpace, ScaleKind::ScaleByScreen,
         MatchRule::MatchBlend, 0.0f, 3.0f, 100.0f},
    };
    // The size must be set before a scaler is made, because the scale is worked out when it is
    // enabled and the loop does not call Update.
    ScreenManagerIPhone::SetScreenSize(1600, 900);
    ASSERT_EQ(TavixEngine::Screen::get_width(), 1600);
    // A reported density of 0 means unknown. The physical case depends on it, since a real density
    // would replace the fallback.
    ASSERT_EQ(TavixEngine::Screen::get_dpi(), 0.0f);
    for (const Case& c : cases)
    {
        NewScaler(c.renderMode, [&](CanvasScaler* s) {
            s->SetScaleKind(c.kind);
            s->SetMatchRule(c.rule);
            s->SetWidthHeightBlend(c.blend);
            s->SetBitmapPixelsPerUnit(3.0f);
        });
        EXPECT_NEAR(m_Canvas->get_scaleFactor(), c.scale, 1e-5f) << c.what;
        EXPECT_NEAR(m_Canvas->get_referencePixelsPerUnit(), c.refPixels, 1e-4f) << c.what;
        m_Objects.DestroyAll();
    }
}

TEST_F(CanvasScalerSuite, AScreenWithoutSizeKeepsTheLastScaleAndDisablingRestoresTheDefaults)
{
    ScreenManagerIPhone::SetScreenSize(640, 1136);
    CanvasScaler* scaler = NewScaler(::UI::ScreenSpaceOverlay, [](CanvasScaler* s) {
        s->SetScaleKind(ScaleKind::ScaleByScreen);
        // Both ratios are 2 here, 640 / 320 and 1136 / 568, so the first expected scale does not
        // depend on how width and height are blended.
        s->SetDesignResolution(Vector2(320.0f, 568.0f));
        s->SetRefPixelsPerUnit(50.0f);
    });
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 50.0f);

    ScreenManagerIPhone::SetScreenSize(0, 0); // minimised
    scaler->Update();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 2.0f) << "no logarithm of 0 reaches the canvas";

    // The blend was left at its default, which uses the width alone: 1136 / 320 = 3.55, while the
    // height ratio of 640 / 568 plays no part.
    ScreenManagerIPhone::SetScreenSize(1136, 640); // turned to landscape
    scaler->Update();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 1136.0f / 320.0f);

    // The canvas may outlive the scaler's use, so disabling hands back a factor of 1 and 100
    // reference pixels and not the last computed values.
    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 100.0f);
}

TEST_F(CanvasScalerSuite, SettersKeepTheScaleTheDensityAndTheDesignResolutionUsable)
{
    CanvasScaler* scaler = NewScaler(::UI::ScreenSpaceOverlay, [](CanvasScaler*) {});
    // The scale has a floor of 0.01 and the sprite density a floor of 1, so later multiplications
    // and divisions do not meet a zero.
    scaler->SetUniformScale(0.0f);
    EXPECT_FLOAT_EQ(scaler->GetUniformScale(), 0.01f);
    scaler->SetSpriteDpi(0.5f);
    EXPECT_FLOAT_EQ(scaler->GetSpriteDpi(), 1.0f);
    // The design resolution is a divisor. Parts too close to zero are moved out to a magnitude of
    // 0.00001 with their sign kept, and an exact 0 counts as positive.
    scaler->SetDesignResolution(Vector2(0.0f, -0.000001f));
    EXPECT_FLOAT_EQ(scaler->GetDesignResolution().x, 0.00001f);
    EXPECT_FLOAT_EQ(scaler->GetDesignResolution().y, -0.00001f);
    scaler->Update();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 0.01f) << "fixed pixels use the uniform scale";
}

TEST_F(CanvasScalerSuite, AFitterSizesItsRectToTheReportedSizeOnTheAxesItFits)
{
    Node* box = m_Objects.Object("box");
    RectOf(box)->set_sizeDelta(Vector2(5.0f, 6.0f));
    auto* element = box->AddComponentOfType<LayoutElement>();
    element->set_minimumWidth(30.0f);
    element->set_desiredWidth(80.0f);
    element->set_desiredHeight(40.0f);
    auto* fitter = box->AddComponentOfType<ContentSizeFitter>();
    // The fitter's default is to fit neither axis, so the element's stated sizes must leave the 5
    // wide rect alone.
    LayoutRebuildJob::RebuildNow(RectOf(box));
    EXPECT_FLOAT_EQ(RectOf(box)->get_rect().GetWidth(), 5.0f) << "fitting nothing changes nothing";
    // The axes are fitted independently: the width takes the stated minimum of 30 and the height
    // the desired 40. Switching the width to desired afterwards gives 80.
    fitter->SetFitX(SizeFit::FitMinimum);
    fitter->SetFitY(SizeFit::FitDesired);
    LayoutRebuildJob::RebuildNow(RectOf(box));
    EXPECT_FLOAT_EQ(RectOf(box)->get_rect().GetWidth(), 30.0f);
    EXPECT_FLOAT_EQ(RectOf(box)->get_rect().GetHeight(), 40.0f);
    fitter->SetFitX(SizeFit::FitDesired);
    LayoutRebuildJob::RebuildNow(RectOf(box));
    EXPECT_FLOAT_EQ(RectOf(box)->get_rect().GetWidth(), 80.0f);
}

TEST_F(CanvasScalerSuite, AnAspectFitterKeepsItsRatioFromItsOwnSideOrAgainstItsParent)
{
    struct Case
    {
        AspectRule rule;
        float ratio;
        Vector2 size;
    };
    // The ratio is width divided by height. The box starts at 60 by 20, so a ratio of 2 gives a
    // height of 60 / 2 = 30 or a width of 20 * 2 = 40. In the 100 by 100 parent the largest rect
    // that fits is 100 by 50, and the smallest that covers it is 200 by 100.
    const Case cases[] = {
        {AspectRule::AspectHeightFromWidth, 2.0f, {60.0f, 30.0f}},
        {AspectRule::AspectWidthFromHeight, 2.0f, {40.0f, 20.0f}},
        {AspectRule::AspectInsideParent, 2.0f, {100.0f, 50.0f}},
        {AspectRule::AspectCoverParent, 2.0f, {200.0f, 100.0f}},
        {AspectRule::AspectInsideParent, 0.5f, {50.0f, 100.0f}},
        {AspectRule::AspectHeightFromWidth, 0.0f, {60.0f, 20.0f}}, // no ratio: left as it was
    };
    for (const Case& c : cases)
    {
        Node* parent = m_Objects.Object("parent");
        RectOf(parent)->set_sizeDelta(Vector2(100.0f, 100.0f));
        Node* box = m_Objects.Object("box", parent);
        RectOf(box)->set_sizeDelta(Vector2(60.0f, 20.0f));
        auto* fitter = box->AddComponentOfType<AspectRatioFitter>();
        // The ratio goes in before the rule, so the rule's first resize already uses it. The size
        // is read without a layout rebuild in between.
        fitter->SetRatio(c.ratio);
        fitter->SetAspectRule(c.rule);
        const Vector2 size = RectOf(box)->get_rect().GetSize();
        EXPECT_FLOAT_EQ(size.x, c.size.x) << static_cast<int>(c.rule) << " ratio " << c.ratio;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << static_cast<int>(c.rule) << " ratio " << c.ratio;
        m_Objects.DestroyAll();
    }
}
