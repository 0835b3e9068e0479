/*
 * Drives the static dispatch functions over a small chain of objects and reads the outcome from
 * three places: the returned value, the shared trace that receivers write to, and the captured
 * log. SendTo addresses a single object, while SendUpHierarchy climbs towards the root and returns
 * the object that took the event. A return value says whether a receiver was found, not whether it
 * succeeded, which is why failures and refusals are checked in the log. The trace keeps growing
 * within a test, so it is cleared before a new phase is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

using namespace EventSystemTests;

namespace
{
using Strings = std::vector<std::string>;

// Builds the chain without receivers; a test adds its own, so a walk from Leaf finds nothing until
// it reaches an object that the test equipped.
class EventDispatch : public testing::Test
{
protected:
    void SetUp() override
    {
        // Root <- Middle <- Leaf, each with its own receivers as a test sets them up.
        root = NewObject("Root");
        middle = NewObject("Middle", root);
        leaf = NewObject("Leaf", middle);
        pointer = VortanNew<PointerEventRecord>(nullptr);
    }
    void TearDown() override { DestroyMadeObjects(); }

    Node* root = nullptr;
    Node* middle = nullptr;
    Node* leaf = nullptr;
    PointerEventRecord* pointer = nullptr;
};
} // namespace

TEST_F(EventDispatch, SendToCallsEveryLiveReceiverInComponentOrderAndLogsFailures)
{
    // Component order is failing, working, disabled. The failing receiver writes its trace entry
    // and then raises, so two entries prove that the exception did not keep the second one from
    // being called.
    Recorder* failing = leaf->AddComponentOfType<Recorder>();
    failing->m_Raise = true;
    leaf->AddComponentOfType<Recorder>();
    Recorder* disabled = leaf->AddComponentOfType<Recorder>();
    disabled->set_enabled(false);
    LogCapture log;
    EXPECT_TRUE(UiEventDispatch::SendTo(leaf, pointer, UiEventDispatch::ClickCall())) << "found, though one failed";
    EXPECT_EQ(Trace(), (Strings{"Leaf:click", "Leaf:click"})) << "the disabled receiver is skipped";
    EXPECT_EQ(log.CountContaining("a receiver failed"), 1u);

    // No receiver of that interface, and an inactive object: nothing found, nothing called.
    Trace().clear();
    // The recorders do not take submit, so Leaf counts as having no receiver although it has live
    // components.
    EXPECT_FALSE(UiEventDispatch::SendTo(leaf, pointer, UiEventDispatch::SubmitCall()));
    leaf->SetActive(false);
    EXPECT_FALSE(UiEventDispatch::SendTo(leaf, pointer, UiEventDispatch::ClickCall()));
    EXPECT_FALSE(UiEventDispatch::SendTo(nullptr, pointer, UiEventDispatch::ClickCall()));
    EXPECT_TRUE(Trace().empty());
}

TEST_F(EventDispatch, PointerAndNavigationCallbacksRefuseOtherRecordsAndTheRefusalIsLogged)
{
    leaf->AddComponentOfType<Recorder>();
    auto* plain = VortanNew<UiEventRecord>(nullptr);
    LogCapture log;
    // A wrong record type is found out inside the call to the receiver. The receiver was still
    // found, so the result is true, while the trace stays empty and the log holds the refusal.
    EXPECT_TRUE(UiEventDispatch::SendTo(leaf, plain, UiEventDispatch::ClickCall()));
    EXPECT_TRUE(UiEventDispatch::SendTo(leaf, pointer, UiEventDispatch::MoveCall()));
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(log.CountContaining("TavixEngine.EventSystems.UiEventRecord passed to event expecting "
                                  "TavixEngine.EventSystems.PointerEventRecord"),
              1u);
    EXPECT_EQ(log.CountContaining("TavixEngine.EventSystems.PointerEventRecord passed to event expecting "
                                  "TavixEngine.EventSystems.AxisEventRecord"),
              1u);
    // The selection callbacks take any UI record, a pointer record among them.
    EXPECT_TRUE(UiEventDispatch::SendTo(leaf, pointer, UiEventDispatch::SelectCall()));
    EXPECT_EQ(Trace(), (Strings{"Leaf:select"}));
    // A fitting record comes back as the same pointer. Null is a separate case from a wrong type
    // and raises a null reference exception.
    EXPECT_EQ(UiEventDispatch::RequireRecordType<PointerEventRecord>(pointer), pointer);
    EXPECT_EQ(EngineApiTests::RaisedBy([] { UiEventDispatch::RequireRecordType<AxisEventRecord>(nullptr); }),
              "System.NullReferenceException");
}

TEST_F(EventDispatch, HierarchyWalksStopAtTheNearestObjectThatTakesTheEvent)
{
    root->AddComponentOfType<Recorder>();
    middle->AddComponentOfType<Recorder>();
    middle->AddComponentOfType<Recorder>();
    // Leaf has no receiver, so the walk goes on to Middle, calls both of its recorders and ends
    // there.
    EXPECT_EQ(UiEventDispatch::SendUpHierarchy(leaf, pointer, UiEventDispatch::ClickCall()), middle);
    EXPECT_EQ(Trace(), (Strings{"Middle:click", "Middle:click"})) << "both of Middle's, and Root hears nothing";

    // An inactive object is passed over; with no receiver anywhere the walk answers null.
    Trace().clear();
    // The walk starts at Middle itself, which now has two recorders but is inactive. Root has one
    // enabled and one disabled recorder, hence a single click.
    middle->SetActive(false);
    root->AddComponentOfType<Recorder>()->set_enabled(false);
    EXPECT_EQ(UiEventDispatch::SendUpHierarchy(middle, pointer, UiEventDispatch::ClickCall()), root);
    EXPECT_EQ(Trace(), (Strings{"Root:click"}));
    EXPECT_EQ(UiEventDispatch::SendUpHierarchy(leaf, pointer, UiEventDispatch::SubmitCall()), nullptr);
    EXPECT_EQ(UiEventDispatch::SendUpHierarchy(nullptr, pointer, UiEventDispatch::ClickCall()), nullptr);
}

TEST_F(EventDispatch, FindingReceiversSkipsDisabledOnesAndCollectingNeedsAList)
{
    // At this point the only recorder in the chain is disabled, so both the upward search and the
    // direct test must come up empty.
    leaf->AddComponentOfType<Recorder>()->set_enabled(false);
    EXPECT_EQ(UiEventDispatch::FindReceiverUp<ClickReceiver>(leaf), nullptr);
    EXPECT_FALSE(UiEventDispatch::HasReceiver<ClickReceiver>(leaf));
    root->AddComponentOfType<Recorder>();
    EXPECT_EQ(UiEventDispatch::FindReceiverUp<ClickReceiver>(leaf), root);
    EXPECT_EQ(UiEventDispatch::FindReceiverUp<ClickReceiver>(nullptr), nullptr);
    EXPECT_TRUE(UiEventDispatch::HasReceiver<SelectReceiver>(root));
    EXPECT_FALSE(UiEventDispatch::HasReceiver<SubmitReceiver>(root));

    ReceiverList* receivers = ReceiverList::New();
    UiEventDispatch::CollectReceivers<ClickReceiver>(root, receivers);
    ASSERT_EQ(receivers->get_Count(), 1);
    // The list item and the component have different static types, so they are compared as plain
    // objects by identity.
    EXPECT_EQ(static_cast<System::Object*>(receivers->get_Item(0)), root->GetComponentOfType<Recorder>());
    EXPECT_EQ(EngineApiTests::RaisedBy([&] { UiEventDispatch::CollectReceivers<ClickReceiver>(root, nullptr); }),
              "System.ArgumentException");

    // The ancestry runs from the object itself to the root: Leaf, Middle, Root, which makes three
    // entries.
    TransformList* chain = TransformList::New();
    UiEventDispatch::CollectAncestry(leaf, chain);
    ASSERT_EQ(chain->get_Count(), 3);
    EXPECT_EQ(chain->get_Item(0), leaf->get_transform());
    EXPECT_EQ(chain->get_Item(2), root->get_transform());
    // The list is reused while it still holds three entries: a null start must empty it, not leave
    // the old chain behind.
    UiEventDispatch::CollectAncestry(nullptr, chain);
    EXPECT_EQ(chain->get_Count(), 0);
}

// A click listener that sends another event up the hierarchy runs its own walk inside the outer one;
// the outer walk's list stays its own.
TEST_F(EventDispatch, AWalkStartedFromInsideAReceiverLeavesTheOuterWalkIntact)
{
    Node* other = NewObject("Other");
    Node* otherLeaf = NewObject("OtherLeaf", other);
    other->AddComponentOfType<Recorder>();
    // The trace order shows the nesting: Middle's click is recorded, the inner walk from OtherLeaf
    // reaches Other, and then the sender reports who took it. The outer walk must still answer
    // Middle.
    NestedSender* sender = middle->AddComponentOfType<NestedSender>();
    sender->m_From = otherLeaf;
    root->AddComponentOfType<Recorder>();

    EXPECT_EQ(UiEventDispatch::SendUpHierarchy(leaf, pointer, UiEventDispatch::ClickCall()), middle);
    EXPECT_EQ(Trace(), (Strings{"Middle:click", "Other:enter", "nested walk taken by Other"}));
    // The shared list is free again and holds nothing the nested walk put there.
    Trace().clear();
    // Middle's sender does not take select, so this walk passes it and ends at Root. An entry left
    // over from the nested walk would show up here as an extra call.
    EXPECT_EQ(UiEventDispatch::SendUpHierarchy(leaf, pointer, UiEventDispatch::SelectCall()), root);
    EXPECT_EQ(Trace(), (Strings{"Root:select"}));
}

TEST_F(EventDispatch, SendingAllocatesNothingOnceWarm)
{
    CountingReceiver* counter = root->AddComponentOfType<CountingReceiver>();
    // Three unmeasured sends let anything that is created on first use be allocated before the
    // byte counter is read.
    for (int i = 0; i < 3; ++i)
        UiEventDispatch::SendUpHierarchy(leaf, pointer, UiEventDispatch::HoverEnterCall());
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    for (int i = 0; i < 100; ++i)
        UiEventDispatch::SendUpHierarchy(leaf, pointer, UiEventDispatch::HoverEnterCall());
    EXPECT_EQ(VortanApiGCGetTotalAllocatedBytes() - before, 0u);
    // Three warm-up sends and 100 measured ones make 103, which proves that the measured sends
    // reached the receiver and did not pass by doing nothing.
    EXPECT_EQ(counter->m_Count, 103);
}
