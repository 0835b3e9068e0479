/*
 * Checks how GUI script classes cross into native code. A class with reference fields is refused
 * with an exception that names the field and its type, on the way in and on the way back, while an
 * event crosses as the bare pointer to its native record. The refusal test passes a native
 * function that counts its calls, so it can tell a refusal before the call from a failure after
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUIStyle.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/MarshalTestSupport.h"

namespace Api = TavixEngine;
using EngineApiTests::Raised;

namespace
{
void NativeCallCounter(void*, void* context)
{
    // The context is the test's own int, so a count of zero shows that native code was not
    // entered.
    ++*static_cast<int*>(context);
}
} // namespace

TEST(GuiMarshalling, ClassesWithReferenceFieldsAreRefusedByName)
{
    Api::GUIStyle* style = VortanNew<Api::GUIStyle>();
    struct Case
    {
        System::Object* object;
        const char* message;
    };
    // The margin comes from a style and the fresh RectOffset does not, yet both expect the same
    // message: the refusal follows from the class's field types, not from what the fields hold.
    const Case cases[] = {
        {style, "Cannot marshal field 'm_Normal' of type 'GUIStyle': Reference type field marshaling is not supported."},
        {style->get_normal(),
         "Cannot marshal field 'm_SourceStyle' of type 'GUIStyleState': Reference type field marshaling is not supported."},
        {style->get_margin(),
         "Cannot marshal field 'm_SourceStyle' of type 'RectOffset': Reference type field marshaling is not supported."},
        {VortanNew<Api::RectOffset>(),
         "Cannot marshal field 'm_SourceStyle' of type 'RectOffset': Reference type field marshaling is not supported."},
        {VortanNew<Api::GUIContent>(),
         "Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported."},
    };
    const std::string kClass = "System.Runtime.InteropServices.MarshalDirectiveException: ";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        int calls = 0;
        EXPECT_EQ(Raised([&] { VortanMarshalCall(c.object, &NativeCallCounter, &calls); }), kClass + c.message);
        EXPECT_EQ(calls, 0);

        // Back from native fails the same way; the clean-up has nothing to free.
        const VortanMarshalFunctions* functions = VortanMarshalFunctionsOf(VortanApiObjectGetClass(c.object));
        ASSERT_NE(functions, nullptr);
        void* record[2] = {};
        EXPECT_EQ(Raised([&] { functions->fromNative(record, c.object); }), kClass + c.message);
        EXPECT_EQ(Raised([&] { functions->cleanup(record); }), "nothing");
    }
    EXPECT_NE(style->m_NativePtr, nullptr) << "a refusal leaves the style's record alone";
}

TEST(GuiMarshalling, AnEventCrossesAsItsRecordPointerOnly)
{
    Api::Event* event = Api::Event::New(0);
    ASSERT_NE(event->m_Ptr, nullptr);
    EngineApiTests::ExpectPointerRoundTrip(event, event->m_Ptr);
    // Type 11 is what a new event reports, so the round trip left m_Ptr on the same record.
    EXPECT_EQ(event->get_rawType(), 11) << "the event still reads its own record";
    event->Cleanup();
}
