/*
 * Drives one horizontal scrollbar with a 200-unit track through its value, handle, key and pointer
 * paths. SetUp builds the bar, its sliding area and the handle, then starts recording reported
 * values, so a test can tell apart what is stored, what is shown and what is announced. Pointer
 * tests turn a fraction of the track into a screen point with At. Paging goes on from frame to
 * frame, so that test calls Frame between the press and the release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Scripts/UI/Controls/Scrollbar.h"
#include "Tests/Scripts/UI/Controls/ControlsTestSupport.h"

using namespace ControlsTests;
using TavixEngine::RectTransform;

namespace
{
class ScrollbarSuite : public ControlsSuite
{
protected:
    void SetUp() override
    {
        ControlsSuite::SetUp();
        Reported().clear();
        m_Bar = NewControl<Scrollbar>("bar", Vector2(0.0f, 0.0f), Vector2(200.0f, 20.0f));
        Node* area = NewRectObject("slidingArea", Vector2(0.0f, 0.0f), Vector2(200.0f, 20.0f), m_Bar->get_gameObject());
        // Made with no size of its own, so the anchors the bar writes decide how much of the track
        // it covers. The tests read those anchors as fractions of the track.
        m_Handle = VortanAs<RectTransform>(NewRectObject("handle", Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), area)->get_transform());
        m_Bar->set_handlePart(m_Handle);
        RecordValues(m_Bar->get_valueChangedEvent());
    }
    // A pointer at a fraction of the track's length from its left end (an overlay canvas: screen is world).
    PointerEventRecord* At(float fraction)
    {
        const Vector3 left = m_Handle->GetParent()->TransformPoint(Vector3(-100.0f, 0.0f, 0.0f));
        PointerEventRecord* record = NewPointer();
        record->screenPoint = Vector2(left.x + 200.0f * fraction, left.y);
        return record;
    }

    Scrollbar* m_Bar = nullptr;
    RectTransform* m_Handle = nullptr;
};
} // namespace

TEST_F(ScrollbarSuite, ValuesSnapToStepsAndAnInputOnTheSameStepIsStoredSilently)
{
    struct Case
    {
        int32_t steps;
        float input, stored, shown;
    };
    // Five steps lie 0.25 apart: 0.3 is 1.2 steps and shows 0.25, while 0.375 is 1.5 steps and
    // shows 0.5. Zero or one step means no snapping, finite input is clamped to 0..1, and NaN or
    // infinity leaves the 0.5 set just before.
    const Case cases[] = {
        {0, 0.33f, 0.33f, 0.33f}, {1, 0.33f, 0.33f, 0.33f}, {5, 0.3f, 0.3f, 0.25f},  {5, 0.4f, 0.4f, 0.5f},
        {5, 0.375f, 0.375f, 0.5f}, {5, 1.7f, 1.0f, 1.0f},   {5, -1.0f, 0.0f, 0.0f},  {3, 0.75f, 0.75f, 1.0f},
        {5, NAN, 0.5f, 0.5f},     {0, std::numeric_limits<float>::infinity(), 0.5f, 0.5f},
    };
    for (const Case& entry : cases)
    {
        m_Bar->set_stepCount(entry.steps);
        m_Bar->SetValue(0.5f);
        m_Bar->SetValue(entry.input);
        EXPECT_FLOAT_EQ(m_Bar->storedValue, entry.stored) << entry.steps << " steps, input " << entry.input;
        EXPECT_FLOAT_EQ(m_Bar->GetValue(), entry.shown) << entry.steps << " steps, input " << entry.input;
    }
    m_Bar->set_stepCount(5);
    m_Bar->SetValue(0.5f);
    // The loop above has already reported values, which would make the empty check below fail.
    Reported().clear();
    const float before = m_Handle->get_anchorMin().x;
    m_Bar->SetValue(0.55f); // still the 0.5 step
    EXPECT_FLOAT_EQ(m_Bar->storedValue, 0.55f);
    EXPECT_TRUE(Reported().empty());
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, before);
    m_Bar->SetValue(0.7f);
    // 0.7 is 2.8 steps, so listeners get the snapped 0.75 and not the stored input.
    EXPECT_EQ(Reported(), (std::vector<float>{0.75f}));
}

TEST_F(ScrollbarSuite, TheHandleCoversItsSizeAlongTheTrackInEveryDirection)
{
    m_Bar->set_handleSize(1.5f);
    EXPECT_FLOAT_EQ(m_Bar->get_handleSize(), 1.0f);
    m_Bar->set_handleSize(NAN);
    EXPECT_FLOAT_EQ(m_Bar->get_handleSize(), 1.0f);
    m_Bar->set_handleSize(0.25f);
    m_Bar->SetValue(0.4f); // travel 0.3
    // A handle of 0.25 leaves 0.75 of the track to travel; 0.4 of that is 0.3, and the far end
    // lies at 0.3 + 0.25.
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.3f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().x, 0.55f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().y, 1.0f);
    m_Bar->set_trackDirection(TrackDirection::GrowDown);
    // Growing down mirrors the span: 1 - 0.55 = 0.45 up to 1 - 0.3 = 0.7. The x anchors have to
    // return to 0..1, or the handle would keep its old horizontal slice.
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().y, 0.45f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().y, 0.7f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.0f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().x, 1.0f);
}

TEST_F(ScrollbarSuite, KeysStepByTheStepOrATenthAlongTheTrack)
{
    m_Bar->MakeSelected();
    auto* move = VortanNew<AxisEventRecord>(m_System);
    move->direction = NavDirection::Rightward;
    m_Bar->Moved(move);
    EXPECT_FLOAT_EQ(m_Bar->GetValue(), 0.1f);
    m_Bar->set_stepCount(5);
    m_Bar->SetValue(0.25f);
    m_Bar->Moved(move);
    EXPECT_FLOAT_EQ(m_Bar->GetValue(), 0.5f);
    m_Bar->set_trackDirection(TrackDirection::GrowLeft);
    m_Bar->Moved(move);
    EXPECT_FLOAT_EQ(m_Bar->GetValue(), 0.25f) << "right shrinks a reversed track";
}

TEST_F(ScrollbarSuite, DraggingFollowsThePointerAndHoldingTheTrackPagesUntilTheHandleArrives)
{
    m_Bar->set_handleSize(0.2f);
    m_Bar->SetValue(0.0f); // handle over 0..0.2 of the track
    PointerEventRecord* grab = At(0.1f);
    m_Bar->DragStarted(grab);
    EXPECT_NEAR(m_Bar->grabOffset.x, 0.0f, 1e-3f) << "grabbed at the handle's centre";
    m_Bar->Dragged(At(0.5f)); // the handle's centre at half the track: its corner at 0.4 of 0.8
    EXPECT_NEAR(m_Bar->GetValue(), 0.5f, 1e-4f);

    // The drag is still under way. The travel is now 1 - 1 = 0, so a pointer position cannot be
    // turned into a value.
    m_Bar->set_handleSize(1.0f);
    m_Bar->Dragged(At(0.9f));
    EXPECT_NEAR(m_Bar->GetValue(), 0.5f, 1e-4f) << "a handle as long as the track leaves nothing to drag";

    // Paging: a press right of the handle moves it one handle size a frame until it covers the pointer.
    m_Bar->set_handleSize(0.2f);
    m_Bar->SetValue(0.0f);
    PointerEventRecord* press = At(0.9f);
    m_Bar->Pressed(press);
    std::vector<float> values{m_Bar->GetValue()};
    // The press has already paged to 0.2, so four frames reach 1.0. At 0.8 the handle spans 0.64
    // to 0.84 and misses the pointer at 0.9; at 1.0 it spans 0.8 to 1. The two frames left over
    // show that it stays there.
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        values.push_back(m_Bar->GetValue());
    }
    EXPECT_NEAR(values[0], 0.2f, 1e-4f) << "the first page comes with the press";
    EXPECT_NEAR(values[1], 0.4f, 1e-4f);
    EXPECT_NEAR(values.back(), 1.0f, 1e-4f) << "paged to the end, where the handle covers the pointer";
    m_Bar->Released(press);
    // Takes the handle away from the press point, so paging that still ran would change the value.
    m_Bar->SetValue(0.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(m_Bar->GetValue(), 0.0f) << "released: paging stops";
}
