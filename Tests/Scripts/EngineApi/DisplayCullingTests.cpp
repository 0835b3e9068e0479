/*
 * Calls script classes the way the engine would, covering culling group events and lifetime, the
 * display list, and attribute classes with bone marshalling. Event tests build records by hand and
 * pass them as a pointer and a count, while the lifetime test watches the size of the engine's
 * group list. The display tests change static state that other tests can see, so they finish by
 * leaving a usable list and clearing the update handler. Log output is checked through LogCapture
 * and managed exceptions through RaisedBy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/GI/CullingGroup.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Rendering/CullingGroup.h"
#include "Scripts/EngineApi/Rendering/Display.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
using ScriptCullingGroup = TavixEngine::CullingGroup;
using TavixEngine::CullingGroupEventRecord;
using TavixEngine::Display;

namespace
{
// Builds records from pairs of index and current state. The previous state stays 0 throughout, so
// a record that reports having been visible before would have mixed up the two states.
std::vector<CullingGroupEventRecord> Records(std::initializer_list<std::pair<int32_t, uint8_t>> changes)
{
    std::vector<CullingGroupEventRecord> records;
    for (const auto& [index, state] : changes)
    {
        CullingGroupEventRecord record{};
        record.m_Index = index;
        record.m_PrevState = 0;
        record.m_ThisState = state;
        records.push_back(record);
    }
    return records;
}

// Gives a group with neither an engine group nor a callback. Event tests need no engine group; a
// test that sets nativeGroup has to release it through Dispose or Finalize.
ScriptCullingGroup* NewScriptGroup()
{
    ScriptCullingGroup* group = VortanNew<ScriptCullingGroup>();
    group->nativeGroup = nullptr;
    group->eventCallback = nullptr;
    return group;
}
} // namespace

TEST(CullingGroupScript, SendEventsCallsOncePerRecordInOrder)
{
    ScriptCullingGroup* group = NewScriptGroup();
    std::vector<CullingGroupEventRecord> seen;
    group->set_onStateChanged(VortanDelegateForCallable<ScriptCullingGroup::EventCallback, void, CullingGroupEventRecord>(
        [&seen](CullingGroupEventRecord record) { seen.push_back(record); }));
    // The top bit of a state is visibility and the low bits are the distance band, so 0x83 is 0x80
    // plus band 3, and 0x80 alone is visible in band 0.
    std::vector<CullingGroupEventRecord> records = Records({{4, 0x83}, {1, 0x03}, {9, 0x80}});
    // The pointer is valid but the count is 0, which shows that the count alone decides how many
    // records are delivered.
    ScriptCullingGroup::SendEvents(group, records.data(), 0);
    EXPECT_TRUE(seen.empty());
    ScriptCullingGroup::SendEvents(group, records.data(), 3);
    // The checks below index the vector, so a wrong size has to end the test here.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].get_index(), 4);
    EXPECT_TRUE(seen[0].get_isVisible()); // 0x83: visible in band 3
    EXPECT_EQ(seen[0].get_currentDistance(), 3);
    EXPECT_FALSE(seen[1].get_isVisible()); // 0x03: band 3, not visible
    EXPECT_EQ(seen[1].get_currentDistance(), 3);
    EXPECT_EQ(seen[2].get_index(), 9);
    // The current state of this record is visible and its previous one is not, so the check fails
    // if the getter reads the wrong byte.
    EXPECT_FALSE(seen[2].get_wasVisible());

    EXPECT_EQ(RaisedBy([&] { ScriptCullingGroup::SendEvents(nullptr, records.data(), 1); }), "System.NullReferenceException");
    ScriptCullingGroup* quiet = NewScriptGroup();
    ScriptCullingGroup::SendEvents(quiet, records.data(), 3); // no callback: nothing

    // A callback that unsets itself on the first of two records fails before the second.
    int calls = 0;
    // A group without a callback ignores its records, yet unsetting the callback halfway raises.
    // So the presence check is made once, before the first record, and the callback is read again
    // for the second.
    group->set_onStateChanged(VortanDelegateForCallable<ScriptCullingGroup::EventCallback, void, CullingGroupEventRecord>(
        [&calls, group](CullingGroupEventRecord) {
            ++calls;
            group->set_onStateChanged(nullptr);
        }));
    EXPECT_EQ(RaisedBy([&] { ScriptCullingGroup::SendEvents(group, records.data(), 2); }), "System.NullReferenceException");
    EXPECT_EQ(calls, 1);
}

TEST(CullingGroupScript, DisposeAndTheFinalizerReleaseTheEngineGroup)
{
    // The list may not exist before the first group is created, which counts as 0. Later checks
    // are relative to this size, so groups left by other tests do not disturb them.
    const size_t listed = CullingGroupManager::GetList() != nullptr ? CullingGroupManager::GetList()->size() : 0;
    ScriptCullingGroup* group = NewScriptGroup();
    // The leading :: selects the engine's class, which shares its name with the script class; the
    // script object is passed so that the two are linked.
    group->nativeGroup = ::CullingGroup::Create(group);
    ASSERT_NE(CullingGroupManager::GetList(), nullptr);
    EXPECT_EQ(CullingGroupManager::GetList()->size(), listed + 1);
    // Dispose must clear the handle as well as release the group, because the second call below
    // depends on finding it null.
    group->Dispose();
    EXPECT_EQ(group->nativeGroup, nullptr);
    EXPECT_EQ(CullingGroupManager::GetList()->size(), listed);
    group->Dispose(); // a zero handle does nothing

    LogCapture log;
    ScriptCullingGroup* forgotten = NewScriptGroup();
    forgotten->nativeGroup = ::CullingGroup::Create(forgotten);
    // Calling the finalizer directly avoids waiting for a garbage collection and puts the report
    // inside the capture. The group is released in spite of the complaint, as the list size shows.
    forgotten->Finalize();
    EXPECT_EQ(log.CountContaining("Culling group was not disposed. You have to call Dispose explicitly from the main "
                                  "thread. This will likely result in a crash."),
              1u);
    EXPECT_EQ(forgotten->nativeGroup, nullptr);
    EXPECT_EQ(CullingGroupManager::GetList()->size(), listed);
    forgotten->Finalize(); // disposed: no second report
    EXPECT_EQ(log.CountContaining("Culling group was not disposed"), 1u);
}

TEST(DisplayScript, PlaceholderThenTheEngineList)
{
    System::ArrayOf<Display*>* initial = Display::AllDisplays();
    // The check allows more than one display because this test itself leaves a list of two, which
    // a repeated run would start with.
    ASSERT_GE(initial->Length(), 1);
    // Handle 0 answers for the main screen; so does the placeholder before the engine's first list.
    ShellSetMainScreen(320.0, 200.0, 2.0);
    Display* placeholder = VortanNew<Display>(nullptr);
    // Sizes are in pixels: 320 x 200 at a scale of 2 gives 640 x 400.
    EXPECT_EQ(placeholder->GetSystemWidth(), 640);
    EXPECT_EQ(placeholder->GetSystemHeight(), 400);
    EXPECT_EQ(placeholder->GetRenderingWidth(), 640);
    EXPECT_EQ(placeholder->GetRenderingHeight(), 400);
    // A handle that names no screen is never read: 0 x 0.
    int32_t marker = 0;
    Display* bogus = VortanNew<Display>(&marker);
    EXPECT_EQ(bogus->GetSystemWidth(), 0);
    EXPECT_EQ(bogus->GetRenderingHeight(), 0);

    ShellScreen* second = ShellAttachScreen(100.0, 50.0, 1.0);
    System::ArrayOf<void*>* handles = System::ArrayOf<void*>::New(2);
    handles->Data()[0] = ShellGetMainScreen();
    handles->Data()[1] = second;
    // Taken before the rebuild, so the comparison below can show that the primary display is a new
    // object and not the old one updated.
    Display* old = Display::PrimaryDisplay();
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(Display::AllDisplays()->Length(), 2);
    EXPECT_EQ(Display::PrimaryDisplay(), Display::AllDisplays()->Data()[0]);
    EXPECT_NE(Display::PrimaryDisplay(), old);
    EXPECT_EQ(Display::AllDisplays()->Data()[1]->GetSystemWidth(), 100);
    EXPECT_EQ(Display::AllDisplays()->Data()[1]->GetSystemHeight(), 50);

    // An empty list raises nothing into the engine's callback: the list and its primary stay, and the
    // call says why.
    Display* primary = Display::PrimaryDisplay();
    {
        // The inner scope limits the capture to this one call, so the count of 1 cannot include
        // warnings from elsewhere in the test.
        LogCapture log;
        EXPECT_EQ(RaisedBy([] { Display::RecreateDisplayList(System::ArrayOf<void*>::New(0)); }), "nothing");
        EXPECT_EQ(log.CountContaining("Display.RecreateDisplayList was given no display", kLogTypeWarning), 1u);
    }
    EXPECT_EQ(Display::AllDisplays()->Length(), 2);
    EXPECT_EQ(Display::PrimaryDisplay(), primary);
    // Unlike an empty array, a null one does raise, and the length check after it shows that the
    // failure leaves the current list in place.
    EXPECT_EQ(RaisedBy([] { Display::RecreateDisplayList(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(Display::AllDisplays()->Length(), 2);
    ShellDetachScreen(second);
    Display::RecreateDisplayList(handles); // restore a list for other suites
    // The handle array still names the screen detached just above, so the second entry is replaced
    // by the first. The list keeps its length of two, and both entries answer for the main screen.
    Display::allDisplays->Data()[1] = Display::allDisplays->Data()[0];
}

TEST(DisplayScript, RelativeMousePositionAndTheUpdateCallback)
{
    TavixEngine::Vector3 position;
    // Fractional, negative and nonzero inputs ensure that a result which merely echoed, rounded or
    // truncated the position would fail.
    position.x = 12.9f;
    position.y = -3.7f;
    position.z = 5.0f;
    TavixEngine::Vector3 relative = Display::RelativeMousePosition(position);
    EXPECT_EQ(relative.x, 0.0f); // no relative positions on this platform
    EXPECT_EQ(relative.y, 0.0f);
    EXPECT_EQ(relative.z, 0.0f);

    int fired = 0;
    Display::FireDisplaysUpdated(); // no handler: nothing
    Display::displaysUpdatedHandler =
        VortanDelegateForCallable<Display::DisplaysUpdatedCallback, void>([&fired] { ++fired; });
    Display::FireDisplaysUpdated();
    EXPECT_EQ(fired, 1);
    // The delegate holds a reference to the local counter, and the handler is static. Left set, it
    // would write to a dead variable the next time displays are updated.
    Display::displaysUpdatedHandler = nullptr;

    TavixEngine::DrivenPropertyTracker tracker{};
    // Nothing is asserted here; the test requires just that null objects are accepted and that
    // both calls return.
    tracker.Add(nullptr, nullptr, 3);
    tracker.Clear();
}

TEST(ApiAttributeClasses, ConstructionEqualityAndHashing)
{
    using namespace TavixEngine;
    ParameterDefaultAttribute* absent = VortanNew<ParameterDefaultAttribute>();
    ParameterDefaultAttribute* alsoAbsent = VortanNew<ParameterDefaultAttribute>();
    // The two fives are boxed separately, so they are equal only if Equals compares the boxed
    // contents and not the references.
    ParameterDefaultAttribute* five = VortanNew<ParameterDefaultAttribute>(VortanBoxValue(int32_t{5}));
    ParameterDefaultAttribute* otherFive = VortanNew<ParameterDefaultAttribute>(VortanBoxValue(int32_t{5}));
    ParameterDefaultAttribute* text = VortanNew<ParameterDefaultAttribute>(System::String::New("5"));
    EXPECT_TRUE(absent->Equals(alsoAbsent));
    EXPECT_FALSE(absent->Equals(five));
    EXPECT_FALSE(five->Equals(absent));
    EXPECT_TRUE(five->Equals(otherFive));
    // The kind of value counts as well as how it prints: the integer 5 and the text "5" differ.
    EXPECT_FALSE(five->Equals(text));
    EXPECT_FALSE(five->Equals(nullptr));
    EXPECT_FALSE(five->Equals(System::String::New("5")));
    // Attributes that are equal must hash alike to work as keys. Nothing is required of the hashes
    // of unequal ones.
    EXPECT_EQ(five->GetHashCode(), otherFive->GetHashCode());
    EXPECT_EQ(VortanCallVirtual<&System::Object::Equals>(absent, alsoAbsent), true); // through dispatch
    // Texts are values: two attributes of the same text are equal and hash alike, whatever the objects.
    ParameterDefaultAttribute* level = VortanNew<ParameterDefaultAttribute>(System::String::New("level"));
    ParameterDefaultAttribute* sameLevel = VortanNew<ParameterDefaultAttribute>(System::String::New("level"));
    ParameterDefaultAttribute* empty = VortanNew<ParameterDefaultAttribute>(System::String::New(""));
    EXPECT_TRUE(level->Equals(sameLevel));
    EXPECT_EQ(level->GetHashCode(), sameLevel->GetHashCode());
    // Text comparison is case-sensitive.
    EXPECT_FALSE(level->Equals(VortanNew<ParameterDefaultAttribute>(System::String::New("Level"))));
    EXPECT_TRUE(empty->Equals(VortanNew<ParameterDefaultAttribute>(System::String::New(""))));
    EXPECT_FALSE(empty->Equals(absent));
    EXPECT_FALSE(absent->Equals(empty));
    EXPECT_TRUE(text->Equals(VortanNew<ParameterDefaultAttribute>(System::String::New("5"))));

    ComponentMenuAttribute* analytics = VortanNew<ComponentMenuAttribute>(System::String::New("Analytics/AnalyticsTracker"));
    // The constructor without an order leaves it at 0, while the one below stores the 11 it is
    // given.
    EXPECT_EQ(analytics->get_componentOrder(), 0);
    ComponentMenuAttribute* image = VortanNew<ComponentMenuAttribute>(System::String::New("UI/Image"), 11);
    EXPECT_EQ(image->get_componentMenu()->ToUtf8(), "UI/Image");
    EXPECT_EQ(image->get_componentOrder(), 11);
    EXPECT_EQ(VortanNew<StructAlignmentAttribute>()->m_Align, 1);
    EXPECT_EQ(VortanNew<FloatPropertyAttribute>()->m_Value, 8.0f);
    EXPECT_EQ(VortanNew<FloatPropertyAttribute>(2.5f)->m_Value, 2.5f);
    System::Type* required = VortanApiClassGetSystemType(Display::StaticClass());
    EXPECT_EQ(VortanNew<RequiresComponentAttribute>(required)->m_Type, required);

    // The engine finds these by name.
    VortanImage* engine = VortanApiAssemblyGetImage(VortanApiDomainAssemblyOpen(VortanApiDomainGet(), kImage));
    for (const char* name : {"HideInInspector", "SharedBetweenAnimatorsAttribute", "ImageEffectOpaque",
                             "ImageEffectTransformsToLDR", "HumanBone"})
        EXPECT_NE(VortanApiClassFromName(engine, "TavixEngine", name), nullptr) << name;
}

TEST(ApiAttributeClasses, HumanBoneMarshalsBothWays)
{
    using namespace TavixEngine;
    HumanBone bone{};
    bone.set_boneName(System::String::New("mixamorig:LeftArm"));
    bone.set_humanName(System::String::New("LeftUpperArm"));
    unsigned char pattern[sizeof(HumanLimit)];
    // The bytes run 1, 8, 15 and so on, and since 7 is odd none repeats within 256 bytes. Shifted
    // or swapped bytes therefore show up, which a uniform fill would hide.
    for (size_t i = 0; i < sizeof(pattern); ++i)
        pattern[i] = static_cast<unsigned char>(i * 7 + 1);
    std::memcpy(&bone.limit, pattern, sizeof(pattern));

    HumanBoneNative native{};
    HumanBoneToNative(bone, native);
    EXPECT_STREQ(native.boneName, "mixamorig:LeftArm");
    // Starts out empty, so whatever it holds afterwards can have come only from the native record.
    HumanBone back{};
    HumanBoneFromNative(native, back);
    // Cleanup has to follow the conversion back, which still reads the native strings. The names
    // are checked after it, which shows that the managed copies do not depend on the released
    // buffers.
    HumanBoneCleanupNative(native);
    // The pointer is cleared as well as released, so the record does not keep a dangling name.
    EXPECT_EQ(native.boneName, nullptr);
    EXPECT_EQ(back.get_boneName()->ToUtf8(), "mixamorig:LeftArm");
    EXPECT_EQ(back.get_humanName()->ToUtf8(), "LeftUpperArm");
    EXPECT_EQ(std::memcmp(&back.limit, pattern, sizeof(pattern)), 0);
}
