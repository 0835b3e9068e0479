/*
 * Checks how an animator controller passes changes on to its users and how it builds and drops its
 * runtime data. SetUp fills the global message table and adds a recorder, so every controller that
 * gets the message lands in g_Told. A test links controllers as users, changes or destroys
 * something, and compares that list. The clearing and loading tests go through OnAfterLoad instead
 * and look at the clip binding set, which needs a controller constant. The fixture owns the
 * objects and destroys those still left in TearDown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
// The controllers that heard "OnDidModifyAnimatorController", in order.
std::vector<Object*> g_Told;

void RecordTold(Tavix::Component* receiver, int, MessageData*)
{
    g_Told.push_back(reinterpret_cast<Object*>(receiver));
}

// Controllers stand in for the animators that use a controller: they record the message an
// animator answers by tearing down.
class AnimatorControllerRuntime : public testing::Test
{
protected:
    void SetUp() override
    {
        MessageDispatchTable& table = GetMessageDispatchTable();
        // Callbacks go in after the messages are built and before the handled bits are, so a
        // further callback belongs between these two calls.
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        AnimatorController::RegisterMessageHandlers(table);
        table.AddMessageCallback(TypeOf<AnimatorController>(), EngineMessages::OnDidModifyAnimatorController, &RecordTold, nullptr);
        table.BuildHandledBits();
        // The list is global and outlives each fixture, so it may still hold pointers to objects
        // that an earlier test has freed.
        g_Told.clear();
    }

    AnimatorController* Controller()
    {
        m_Objects.push_back(NewObject<AnimatorController>());
        return static_cast<AnimatorController*>(m_Objects.back());
    }
    AnimationClip* Clip()
    {
        m_Objects.push_back(NewObject<AnimationClip>());
        return static_cast<AnimationClip*>(m_Objects.back());
    }
    void Destroy(Object* object)
    {
        // Taken off the list first, or TearDown would destroy the object a second time.
        std::erase(m_Objects, object);
        DestroyAndFreeObject(object);
    }
    void TearDown() override
    {
        // Last created goes first, so a user made after its controller is gone before it. The
        // table is still filled here because destruction can send messages; it is cleared only
        // after the loop.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyAndFreeObject(*it);
        // The other suites of the run dispatch nothing.
        GetMessageDispatchTable().Clear();
    }

    static void Use(AnimatorController& controller, AnimatorController& user)
    {
        controller.GetObjectUsers().AddMutualUser(user.GetDependencies());
    }

private:
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(AnimatorControllerRuntime, AClipChangeOrDeletionReachesTheControllersUsers)
{
    AnimatorController* controller = Controller();
    AnimatorController* user = Controller();
    Use(*controller, *user);
    AnimationClip* clip = Clip();
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    // Filling the clip list does not link anything by itself. This call makes the controller a
    // user of the clip, so the rename below travels from clip to controller to user.
    controller->UpdateClipDependencies();

    clip->SetName("Renamed");
    // The controller passes the message on without receiving it itself, so user is the one entry.
    EXPECT_EQ(g_Told, (std::vector<Object*>{user}));
    Destroy(clip);
    EXPECT_EQ(g_Told, (std::vector<Object*>{user, user}));
}

TEST_F(AnimatorControllerRuntime, DestroyingAControllerTellsEveryUserAndClearsIt)
{
    AnimatorController* controller = Controller();
    AnimatorController* first = Controller();
    AnimatorController* second = Controller();
    Use(*controller, *first);
    Use(*controller, *second);
    Destroy(controller);
    // The size is checked before the two searches: two entries and both users found means each was
    // told exactly once. The order is left open here.
    ASSERT_EQ(g_Told.size(), 2u);
    EXPECT_NE(std::find(g_Told.begin(), g_Told.end(), first), g_Told.end());
    EXPECT_NE(std::find(g_Told.begin(), g_Told.end(), second), g_Told.end());

    AnimatorController* cleared = Controller();
    // The constant lives in the controller's own allocator, so the block count of 0 after clearing
    // shows that its memory went along with the pointer.
    cleared->SetControllerConstant(gaitmor::CreateEmptyControllerConstant(cleared->GetControllerAllocator()), 48);
    cleared->GetTOS()[1] = "One";
    cleared->GetAnimationClips().push_back(PPtr<AnimationClip>(Clip()));
    cleared->GetBehaviourDescription().m_StateMachineBehaviourIndices.push_back(3);
    // Set to false because clearing brings it back to true; left at true, the last check would
    // prove nothing.
    cleared->SetMultiThreadedStateMachine(false);
    cleared->OnAfterLoad(kAfterLoadFromCopy);
    // Without this check the null test after clearing would also pass if the set had never been
    // built.
    ASSERT_NE(cleared->GetClipBindingSet(), nullptr);
    cleared->ClearRuntimeData();
    EXPECT_EQ(cleared->GetClipBindingSet(), nullptr);
    EXPECT_EQ(cleared->GetControllerConstant(), nullptr);
    EXPECT_EQ(cleared->GetControllerAllocator().GetBlockCount(), 0u);
    EXPECT_EQ(cleared->StringFromID(1), "");
    EXPECT_TRUE(cleared->GetAnimationClips().empty());
    EXPECT_TRUE(cleared->GetBehaviourDescription().m_StateMachineBehaviourIndices.empty());
    EXPECT_TRUE(cleared->GetMultiThreadedStateMachine());
}

// After load the clip links and the binding set come once, and only with a constant.
TEST_F(AnimatorControllerRuntime, LoadingBuildsTheClipBindingSetOnceFromTheConstant)
{
    AnimatorController* bare = Controller();
    AnimationClip* clip = Clip();
    bare->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    // This controller has a clip but no constant, so loading neither builds the set nor registers
    // with the clip. The clip's user count is therefore still 0 when the second controller takes
    // the same clip.
    bare->OnAfterLoad(kAfterLoadFromCopy);
    EXPECT_EQ(bare->GetClipBindingSet(), nullptr);
    EXPECT_EQ(clip->GetObjectUsers().GetSize(), 0u);

    AnimatorController* controller = Controller();
    controller->SetControllerConstant(gaitmor::CreateEmptyControllerConstant(controller->GetControllerAllocator()), 48);
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    controller->OnAfterLoad(kAfterLoadFromCopy);
    const ClipBindingSet* set = controller->GetClipBindingSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->floatBindingCount + set->transformBindingCount, 0u); // a clip without a constant binds nothing
    // The clip is counted although it contributes no bindings: one clip, zero float and transform
    // bindings.
    EXPECT_EQ(set->animationSet->clipCount, 1u);
    EXPECT_EQ(clip->GetObjectUsers().GetSize(), 1u);
    controller->OnAfterLoad(kAfterLoadFromCopy);
    // The same pointer shows that the second load kept the set, and the user count below, still 1,
    // shows that it did not register with the clip again.
    EXPECT_EQ(controller->GetClipBindingSet(), set);
    EXPECT_EQ(clip->GetObjectUsers().GetSize(), 1u);
}
