/*
 * Drives a Slider through its setters, pointer records and move records, then reads back its
 * value, its fraction and the anchors it gives its two parts. The fixture hangs a fill and a
 * handle under separate area objects, and the slider places each part inside its own area. Value
 * changes are recorded into the list behind Reported(), which SetUp empties before it starts
 * recording. Each test therefore sees the reports of its own slider, in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Scripts/UI/Controls/Slider.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;
using TavixEngine::RectTransform;

namespace
{
class SliderSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because NewControl and NewRectObject belong to it. Emptying
        // the list here keeps reports from an earlier test out of the comparisons.
        ControlsSuite::SetUp();
        Reported().clear();
        m_Slider = NewControl<Slider>("slider", Vector2(0.0f, 0.0f), Vector2(200.0f, 20.0f));
        Node* fillArea = NewRectObject("fillArea", Vector2(0.0f, 0.0f), Vector2(200.0f, 20.0f), m_Slider->get_gameObject());
        m_Fill = VortanAs<RectTransform>(NewRectObject("fill", Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), fillArea)->get_transform());
        // The area is 20 units narrower than the slider, which is the handle's width. With the
        // handle's centre at either end of the area (90 from the middle), its edge reaches 100,
        // exactly the slider's end.
        Node* handleArea = NewRectObject("handleArea", Vector2(0.0f, 0.0f), Vector2(180.0f, 20.0f), m_Slider->get_gameObject());
        m_Handle =
            VortanAs<RectTransform>(NewRectObject("handle", Vector2(0.0f, 0.0f), Vector2(20.0f, 20.0f), handleArea)->get_transform());
        m_Slider->set_fillPart(m_Fill);
        m_Slider->set_handlePart(m_Handle);
        // Recording starts after the parts are assigned, so nothing reported while they are wired
        // up can reach the list.
        RecordValues(m_Slider->get_valueChangedEvent());
    }
    AxisEventRecord* Move(NavDirection direction)
    {
        // Only the direction is filled in; the slider decides from it whether the move runs along
        // its track or across it.
        auto* record = VortanNew<AxisEventRecord>(m_System);
        record->direction = direction;
        return record;
    }

    Slider* m_Slider = nullptr;
    RectTransform* m_Fill = nullptr;
    RectTransform* m_Handle = nullptr;
};
} // namespace

TEST_F(SliderSuite, ValuesAreClampedRoundedHalfToEvenAndNonFiniteOnesRefused)
{
    struct Case
    {
        float min, max;
        bool whole;
        float input, stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Halves go to the even neighbour: 2.5 is stored as 2 and 3.5 as 4. The range 3..3 turns 9
    // into 3. The last three rows feed NaN and both infinities and expect the 5 that was there
    // before.
    const Case cases[] = {
        {0.0f, 1.0f, false, 0.25f, 0.25f}, {0.0f, 1.0f, false, 3.0f, 1.0f},  {0.0f, 1.0f, false, -2.0f, 0.0f},
        {0.0f, 10.0f, true, 2.5f, 2.0f},   {0.0f, 10.0f, true, 3.5f, 4.0f},  {0.0f, 10.0f, true, 7.4f, 7.0f},
        {-5.0f, 5.0f, true, -0.5f, 0.0f},  {3.0f, 3.0f, false, 9.0f, 3.0f},  {0.0f, 10.0f, true, NAN, 5.0f},
        {0.0f, 10.0f, false, inf, 5.0f},   {0.0f, 10.0f, false, -inf, 5.0f},
    };
    for (const Case& entry : cases)
    {
        // Minimum goes before maximum. From the second row on, the new minimum is never above the
        // maximum left by the row before, for example 3 against 5 for the row with the 3..3 range.
        m_Slider->set_rangeMin(entry.min);
        m_Slider->set_rangeMax(entry.max);
        m_Slider->set_integersOnly(entry.whole);
        // This is the value a refused input has to leave in place; it fits the 0..10 range of the
        // non-finite rows.
        m_Slider->SetValue(5.0f);
        m_Slider->SetValue(entry.input);
        EXPECT_FLOAT_EQ(m_Slider->storedValue, entry.stored) << entry.min << ".." << entry.max << " input " << entry.input;
        // In the 3..3 row a plain (value - min) / (max - min) is 0 / 0, which is NaN, and it would
        // end up in the fill's anchor.
        EXPECT_FALSE(std::isnan(m_Fill->get_anchorMax().x));
    }
    // The last row leaves 5 in the range 0..10, hence one half.
    EXPECT_FLOAT_EQ(m_Slider->GetFraction(), 0.5f);
    m_Slider->set_rangeMax(NAN);
    m_Slider->set_rangeMin(-inf);
    EXPECT_FLOAT_EQ(m_Slider->get_rangeMax(), 10.0f) << "bounds that are not finite are refused";
    EXPECT_FLOAT_EQ(m_Slider->get_rangeMin(), 0.0f);
    for (float reported : Reported())
        EXPECT_TRUE(std::isfinite(reported));

    // Closing the range to 4..4 leaves no length to divide by, and the fraction is defined as 0
    // there.
    m_Slider->set_rangeMin(4.0f);
    m_Slider->set_rangeMax(4.0f);
    EXPECT_FLOAT_EQ(m_Slider->GetFraction(), 0.0f) << "an empty range";
}

TEST_F(SliderSuite, TheFillAndHandleAnchorsFollowTheFractionAlongTheTrack)
{
    m_Slider->SetValue(0.75f);
    EXPECT_EQ(Reported(), (std::vector<float>{0.75f}));
    // The fill stretches from the track's start to the fraction. Both x anchors of the handle sit
    // on the fraction, so it moves without being stretched along the track.
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMin().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().x, 0.75f);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().y, 1.0f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().x, 0.75f);

    // Growing down starts at the top, so the free end lies at 1 - 0.75 = 0.25 and the fill covers
    // 0.25 to 1.
    m_Slider->set_trackDirection(TrackDirection::GrowDown);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMin().y, 0.25f);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().y, 1.0f);
    // The axis across the track must return to 0..1; otherwise the fill would keep the 0.75 it had
    // while horizontal.
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMin().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().y, 0.25f);

    // A filled image shows the fraction through its fill and keeps full anchors.
    m_Fill->get_gameObject()->AddComponentOfType<TavixEngine::CanvasRenderer>();
    Image* image = m_Fill->get_gameObject()->AddComponentOfType<Image>();
    image->SetDrawMode(ImageDrawMode::DrawFilled);
    // The part is taken off and put back once the filled image exists, so the checks below see a
    // placement made with that image present.
    m_Slider->set_fillPart(nullptr);
    m_Slider->set_fillPart(m_Fill);
    EXPECT_FLOAT_EQ(image->GetFillFraction(), 0.75f);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMin().y, 0.0f);
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().y, 1.0f);
}

TEST_F(SliderSuite, MovesAlongTheTrackStepTheValueAndMovesAcrossItSelectNeighbours)
{
    m_Slider->MakeSelected();
    m_Slider->SetValue(0.5f);
    // In the range 0..1 a move changes the value by a tenth: 0.5 becomes 0.6, and two moves on the
    // reversed track give 0.8.
    m_Slider->Moved(Move(NavDirection::Rightward));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.6f);
    m_Slider->set_trackDirection(TrackDirection::GrowLeft);
    m_Slider->Moved(Move(NavDirection::Leftward));
    m_Slider->Moved(Move(NavDirection::Leftward));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.8f) << "left grows a reversed track";

    // The range has to be widened before 3 is set, or 3 would be clamped to 1. The track still
    // grows left, so a move to the right lowers the value to 2.
    m_Slider->set_rangeMax(10.0f);
    m_Slider->set_integersOnly(true);
    m_Slider->SetValue(3.0f);
    m_Slider->Moved(Move(NavDirection::Rightward));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 2.0f) << "whole numbers step by one";

    // Across a horizontal track the selection moves to the neighbour above.
    Selectable* above = NewControl<Selectable>("above", Vector2(0.0f, 100.0f));
    EXPECT_EQ(m_Slider->FindNeighbourLeft(), nullptr) << "the default navigation keeps moves along the track";
    m_Slider->Moved(Move(NavDirection::Upward));
    EXPECT_EQ(m_System->get_currentSelection(), above->get_gameObject());
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 2.0f);
}

TEST_F(SliderSuite, PressingTheHandleKeepsTheValueAndTheTrackJumpsThenDragsKeepTheGrabPoint)
{
    TavixEngine::Transform* area = m_Handle->GetParent();
    // The track's left end and length in screen units (an overlay canvas: screen is world).
    const Vector3 left = area->TransformPoint(Vector3(-90.0f, 0.0f, 0.0f));
    // Makes a pointer record at a fraction of the 180 unit track plus an offset in units: at(0.5,
    // 4) lies 94 right of the left end. Fractions outside 0..1 give points beyond the track.
    auto at = [&](float fraction, float dx = 0.0f, PointerButton button = PointerButton::Primary) {
        PointerEventRecord* record = NewPointer(nullptr, button);
        record->screenPoint = Vector2(left.x + 180.0f * fraction + dx, left.y);
        return record;
    };
    m_Slider->SetValue(0.5f);
    m_Slider->Pressed(at(0.5f, 4.0f)); // on the handle, 4 units right of its centre
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.5f);
    EXPECT_NEAR(m_Slider->grabOffset.x, 4.0f, 1e-3f);
    // The pointer is at 135 + 4 = 139. Taking off the grab offset of 4 gives 135 / 180 = 0.75;
    // without it the value would jump to about 0.772.
    m_Slider->Dragged(at(0.75f, 4.0f));
    EXPECT_NEAR(m_Slider->GetValue(), 0.75f, 1e-4f) << "the grab point stays under the pointer";
    m_Slider->Released(at(0.75f));

    // The handle now covers 125 to 145, so a press at 18 misses it. An offset left over from the
    // first grab would give 14 / 180 instead of 0.1.
    m_Slider->Pressed(at(0.1f)); // the track beside the handle
    EXPECT_NEAR(m_Slider->GetValue(), 0.1f, 1e-4f);
    m_Slider->Dragged(at(-1.0f));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.0f);
    // The primary press has not been released yet, so this drag is turned down for its button
    // alone.
    m_Slider->Dragged(at(1.0f, 0.0f, PointerButton::Secondary));
    EXPECT_FLOAT_EQ(m_Slider->GetValue(), 0.0f) << "only the primary button drags";
}

TEST_F(SliderSuite, ChangingDirectionFlipsTheLayoutOnlyWhenAskedAndOnlyAlongWhatChanged)
{
    auto* slider = VortanAs<RectTransform>(m_Slider->get_transform());
    auto* handleArea = VortanAs<RectTransform>(m_Handle->GetParent());
    // Uneven numbers on the two axes make a swap or a mirroring visible; equal ones would pass
    // either way.
    handleArea->set_anchoredPosition(Vector2(10.0f, 2.0f));
    handleArea->set_pivot(Vector2(0.25f, 0.5f));
    m_Slider->SetValue(0.25f);

    // Across: the track turns upright; the slider keeps its place, its children are transposed.
    m_Slider->ChangeDirection(TrackDirection::GrowUp, true);
    EXPECT_EQ(m_Slider->get_trackDirection(), TrackDirection::GrowUp);
    EXPECT_FLOAT_EQ(slider->get_sizeDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(slider->get_sizeDelta().y, 200.0f);
    EXPECT_FLOAT_EQ(slider->get_anchoredPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(handleArea->get_sizeDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(handleArea->get_sizeDelta().y, 180.0f);
    EXPECT_FLOAT_EQ(handleArea->get_anchoredPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(handleArea->get_anchoredPosition().y, 10.0f);
    EXPECT_FLOAT_EQ(handleArea->get_pivot().y, 0.25f);

    // Reversed along the same axis: mirrored on it, sizes kept.
    m_Slider->ChangeDirection(TrackDirection::GrowDown, true);
    EXPECT_FLOAT_EQ(slider->get_sizeDelta().y, 200.0f);
    EXPECT_FLOAT_EQ(handleArea->get_anchoredPosition().x, 2.0f);
    // Mirroring negates the position on the track's axis, 10 to -10, and turns the pivot into 1 -
    // 0.25 = 0.75.
    EXPECT_FLOAT_EQ(handleArea->get_anchoredPosition().y, -10.0f);
    EXPECT_FLOAT_EQ(handleArea->get_pivot().y, 0.75f);
    EXPECT_FLOAT_EQ(handleArea->get_sizeDelta().y, 180.0f);

    // Without the flip only the direction changes, and the parts are placed along the new track.
    m_Slider->ChangeDirection(TrackDirection::GrowLeft, false);
    EXPECT_EQ(m_Slider->get_trackDirection(), TrackDirection::GrowLeft);
    EXPECT_FLOAT_EQ(slider->get_sizeDelta().x, 20.0f);
    EXPECT_FLOAT_EQ(handleArea->get_anchoredPosition().y, -10.0f);
    // The value 0.25 on a track growing left puts the handle at 1 - 0.25 = 0.75, with full anchors
    // across the track.
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().x, 0.75f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().y, 0.0f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().y, 1.0f);
    EXPECT_EQ(Reported(), (std::vector<float>{0.25f})) << "a direction is no value change";
}
