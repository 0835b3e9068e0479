#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Networking/WWW.h"

TEST(UploadHandlerRaw, KeepsAnAlignedCopyAndHandsItOutUntilTheEnd)
{
    std::string body = "0123456789";
    UploadHandlerRaw* handler = TAVIX_NEW(UploadHandlerRaw, MemoryLabel::WebRequest, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    body.assign(body.size(), 'x'); // the handler's copy is its own
    ASSERT_NE(handler->GetData(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handler->GetData()) % 16, 0u);
    EXPECT_EQ(handler->GetRemaining(), 10u);
    EXPECT_EQ(handler->GetProgress(), 0.0f);

    char out[16] = {};
    EXPECT_EQ(handler->TransmitData(out, 2, 2), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(handler->GetPosition(), 4u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.4f);
    EXPECT_EQ(handler->TransmitData(out, 1, 100), 6u) << "only what is left";
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_EQ(handler->GetRemaining(), 0u);
    EXPECT_EQ(handler->TransmitData(out, 1, 100), 0u) << "the end";
    EXPECT_EQ(handler->GetProgress(), 1.0f);

    handler->Reset();
    EXPECT_EQ(handler->GetRemaining(), 10u);
    EXPECT_EQ(handler->TransmitData(out, 10, 1), 10u);
    EXPECT_EQ(std::string(out, 10), "0123456789");
    handler->Release();
}

TEST(UploadHandlerRaw, WithoutABodyAnswersTheAbortValueAndFullProgress)
{
    const uint8_t byte = 7;
    const struct
    {
        const uint8_t* data;
        uint64_t length;
    } cases[] = {{nullptr, 0}, {nullptr, 5}, {&byte, 0}};
    for (const auto& c : cases)
    {
        UploadHandlerRaw* handler = TAVIX_NEW(UploadHandlerRaw, MemoryLabel::WebRequest, c.data, c.length);
        char out[8];
        EXPECT_EQ(handler->TransmitData(out, 1, 8), 4294967295u);
        EXPECT_EQ(handler->GetProgress(), 1.0f);
        EXPECT_EQ(handler->GetRemaining(), 0u);
        EXPECT_EQ(handler->GetData(), nullptr);
        handler->Release();
    }
}
