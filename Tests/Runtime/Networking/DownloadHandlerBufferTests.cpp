/*
 * Drives a download handler by hand with announced lengths and chunks of a repeatable byte
 * pattern, then compares its room, progress and stored bytes with expected values. One test takes
 * out a lender first and checks that lent bytes stay readable at their old address when the array
 * moves; the others let it grow unlent. The handler is reference counted: each test gives back the
 * reference it got at creation, and the lending test holds a second one for a while.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Networking/WWW.h"

namespace
{
// Byte i is i * 13 + 5 modulo 256. As 13 is odd, the run repeats only after 256 bytes, so a chunk
// stored at a slightly wrong offset fails the memcmp.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}
} // namespace

TEST(DownloadHandlerBuffer, LentBytesStayInPlaceWhileTheArrayGrows)
{
    DownloadHandlerBuffer* handler = TAVIX_NEW(DownloadHandlerBuffer, MemoryLabel::WebRequest);
    EXPECT_EQ(handler->LendReceivedBytes(), nullptr) << "without a length every growth step would keep a copy";
    handler->ReceiveContentLength(100);
    IRingLender* lender = handler->LendReceivedBytes();
    ASSERT_EQ(lender, static_cast<IRingLender*>(handler));

    const std::vector<uint8_t> bytes = Pattern(5000);
    ASSERT_EQ(handler->ReceiveData(bytes.data(), 100), 100u);
    // The 100 announced bytes are all in, so the next 200 cannot fit and force the array to move.
    const uint8_t* lentAt = handler->GetData();
    // More than announced: the bytes go on in a larger copy and the lent ones stay where they are.
    ASSERT_EQ(handler->ReceiveData(bytes.data() + 100, 200), 200u);
    EXPECT_NE(handler->GetData(), lentAt);
    EXPECT_EQ(0, std::memcmp(lentAt, bytes.data(), 100));
    // So does a longer length announced later.
    const uint8_t* secondAt = handler->GetData();
    handler->ReceiveContentLength(4000);
    EXPECT_GE(handler->GetCapacity(), 4000u);
    EXPECT_EQ(0, std::memcmp(secondAt, bytes.data(), 300));
    // 300 + 4700 passes the announced 4000, so a wrong announcement must not cut the body short.
    ASSERT_EQ(handler->ReceiveData(bytes.data() + 300, 4700), 4700u);
    ASSERT_EQ(handler->GetDataLength(), 5000u);
    EXPECT_EQ(0, std::memcmp(handler->GetData(), bytes.data(), 5000));

    // A ring's reference keeps the handler and its bytes after its owner let go.
    lender->RetainLent();
    // The lender's reference has to be taken before this one goes, or lentAt would dangle in the
    // next check.
    handler->Release();
    EXPECT_EQ(0, std::memcmp(lentAt, bytes.data(), 100));
    // Gives back the remaining reference; neither the handler nor lentAt may be used after it.
    lender->ReleaseLent();
}

TEST(DownloadHandlerBuffer, AnUnlentArrayGrowsByPiecesAndByAnAnnouncedLength)
{
    DownloadHandlerBuffer* handler = TAVIX_NEW(DownloadHandlerBuffer, MemoryLabel::WebRequest);
    const std::vector<uint8_t> bytes = Pattern(3000);
    // 3000 bytes are 428 chunks of 7 and a last one of 4; the min keeps that last read inside the
    // vector.
    for (size_t at = 0; at < bytes.size(); at += 7)
        ASSERT_EQ(handler->ReceiveData(bytes.data() + at, static_cast<uint32_t>(std::min<size_t>(7, bytes.size() - at))), std::min<size_t>(7, bytes.size() - at));
    EXPECT_EQ(handler->GetDataLength(), 3000u);
    EXPECT_EQ(0, std::memcmp(handler->GetData(), bytes.data(), 3000));
    handler->ReceiveContentLength(0); // no length: nothing changes
    handler->ReceiveContentLength(10000);
    EXPECT_GE(handler->GetCapacity(), 10000u);
    EXPECT_EQ(0, std::memcmp(handler->GetData(), bytes.data(), 3000));
    handler->Release();
}

TEST(DownloadHandlerBuffer, WithoutALengthTheRoomDoublesAndProgressFollowsIt)
{
    DownloadHandlerBuffer* handler = TAVIX_NEW(DownloadHandlerBuffer, MemoryLabel::WebRequest);
    EXPECT_EQ(handler->GetProgress(), 0.0f) << "no room yet";
    const std::vector<uint8_t> bytes = Pattern(1000);
    ASSERT_EQ(handler->ReceiveData(bytes.data(), 100), 100u);
    EXPECT_EQ(handler->GetCapacity(), 100u) << "the first chunk needs exactly its own size";
    // 100 of 100 bytes reads as 1 although the body may go on, so a progress of 1 alone does not
    // mean done.
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    ASSERT_EQ(handler->ReceiveData(bytes.data() + 100, 10), 10u);
    // The need is 110 and twice the room is 200, so doubling wins.
    EXPECT_EQ(handler->GetCapacity(), 200u) << "twice the room when that is more than the need";
    EXPECT_FLOAT_EQ(handler->GetProgress(), 110.0f / 200.0f);
    ASSERT_EQ(handler->ReceiveData(bytes.data() + 110, 500), 500u);
    // The need is 610 and twice the room is only 400, so the need wins.
    EXPECT_EQ(handler->GetCapacity(), 610u) << "the need when that is more than twice the room";
    ASSERT_EQ(handler->ReceiveData(bytes.data() + 610, 390), 390u);
    // The need is 1000 and twice 610 is 1220; progress is then 1000 / 1220, about 0.82.
    EXPECT_EQ(handler->GetCapacity(), 1220u);
    EXPECT_GE(handler->GetProgress(), 0.5f);
    EXPECT_LT(handler->GetProgress(), 1.0f);
    EXPECT_EQ(handler->GetReceivedByteCount(), 1000u);
    EXPECT_EQ(handler->GetDataLength(), 1000u);
    EXPECT_FALSE(handler->IsDone());
    // Byte counts never finish the handler; this call does, and it lifts progress from 0.82 to 1.
    handler->OnCompleteContent();
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_FALSE(handler->DeliversToScript());
    handler->Release();
}

TEST(DownloadHandlerBuffer, AnAnnouncedLengthMakesProgressExactAndAShortBodyStaysBelowOne)
{
    DownloadHandlerBuffer* handler = TAVIX_NEW(DownloadHandlerBuffer, MemoryLabel::WebRequest);
    handler->ReceiveContentLength(400);
    handler->ReceiveContentLength(100); // never shrinks
    EXPECT_EQ(handler->GetCapacity(), 400u);
    const std::vector<uint8_t> bytes = Pattern(300);
    ASSERT_EQ(handler->ReceiveData(bytes.data(), 100), 100u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.25f);
    ASSERT_EQ(handler->ReceiveData(bytes.data() + 100, 200), 200u);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.75f) << "the body ended short of its length";
    // Completion counts as full progress even though 100 of the 400 announced bytes never came.
    handler->OnCompleteContent();
    EXPECT_EQ(handler->GetProgress(), 1.0f);
    handler->Release();
}
