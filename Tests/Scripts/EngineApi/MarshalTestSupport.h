#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"

namespace EngineApiTests
{
// Hands the object to native code as a record of one pointer: the native side must see the field's
// value and writes another back, which must land in the field. The field gets its value back after.
inline void ExpectPointerRoundTrip(System::Object* object, void*& field)
{
    struct Exchange
    {
        void* seen = nullptr;
        void* answer = nullptr;
        int calls = 0;
    };
    static char s_Answer;
    void* const before = field;
    Exchange exchange;
    exchange.answer = &s_Answer;
    VortanMarshalCall(object, [](void* record, void* context) {
        auto* swap = static_cast<Exchange*>(context);
        ++swap->calls;
        std::memcpy(&swap->seen, record, sizeof(void*));
        std::memcpy(record, &swap->answer, sizeof(void*));
    }, &exchange);
    EXPECT_EQ(exchange.calls, 1);
    EXPECT_EQ(exchange.seen, before);
    EXPECT_EQ(field, static_cast<void*>(&s_Answer));
    EXPECT_EQ(VortanMarshalFunctionsOf(VortanApiObjectGetClass(object))->nativeSize,
              static_cast<int32_t>(sizeof(void*)));
    field = before;
}
} // namespace EngineApiTests
