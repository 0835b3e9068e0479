/*
 * Stores an event trigger with one configured listener into bytes, reads them into a fresh trigger
 * on another object, and compares the listener that arrives. Both directions go through the same
 * field transfer for the same class, with a writer in one and a reader in the other, so a mismatch
 * points at how the fields themselves are streamed.
 */
#include <gtest/gtest.h>

#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Scripts/UI/EventSystem/EventTrigger.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Scripts/UI/EventSystem/EventSystemTestSupport.h"

using namespace EventSystemTests;
using namespace TavixEngine::Events;

TEST(TriggerStorage, AStoredBindingRoundTripsThroughTheStream)
{
    Node* target = NewObject("Target");
    auto* trigger = NewObject("Host")->AddComponentOfType<EventTrigger>();
    auto* binding = VortanNew<TriggerBinding>();
    StoredListener* listener = VortanNew<StoredListener>();
    listener->m_TargetObject = target;
    listener->m_Method = System::String::New("SetActive");
    listener->m_ListenerMode = StoredListenerMode::WithBool;
    listener->m_State = StoredListenerState::ActiveByDefault;
    binding->callback->m_StoredListeners->m_StoredCalls->Add(listener);
    trigger->get_triggers()->Add(binding);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) {
        TransferScriptFields(writer, trigger, EventTrigger::StaticClass(), nullptr);
    });
    auto* loaded = NewObject("Loaded")->AddComponentOfType<EventTrigger>();
    const size_t reached = ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
        TransferScriptFields(reader, loaded, EventTrigger::StaticClass(), nullptr);
    });
    // Equal values alone would not show a reader that stopped early or ran on, so the end offset
    // must match the number of bytes written.
    EXPECT_EQ(reached, bytes.size());
    // An ASSERT, because the next statement reads item 0 and has no meaning for an empty list.
    ASSERT_EQ(loaded->get_triggers()->get_Count(), 1);
    StoredListener* read = loaded->get_triggers()->get_Item(0)->callback->m_StoredListeners->m_StoredCalls->get_Item(0);
    EXPECT_EQ(read->m_Method->ToUtf8(), "SetActive");
    EXPECT_EQ(read->m_ListenerMode, StoredListenerMode::WithBool);
    EXPECT_EQ(read->m_State, StoredListenerState::ActiveByDefault);
    DestroyMadeObjects();
}

