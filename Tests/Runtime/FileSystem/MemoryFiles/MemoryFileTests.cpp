/*
 * Tests memory files from the bottom up: three kinds of storage (one contiguous block, a table of
 * fixed-size blocks, and a ring for streaming), the MemoryFile that adds a mode and a position,
 * and the adapter entry through which a FileAccessor uses a MemoryFile. Storage is reference
 * counted; a new object starts with one reference, which the test gives up with Release, while a
 * MemoryFile holds a reference of its own. Ring reads can wait for the writer, and writes to a
 * bounded ring can wait for a discard. Ring tests therefore turn waits off, finish the writing, or
 * put one side on its own thread.
 */
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/FileAdapter.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MultiBlocksMemoryFileData.h"
#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"
#include "Runtime/FileSystem/MemoryFiles/SingleBlockMemoryFileData.h"

namespace
{
// Bytes step by 7 and wrap at 256, so seed 3 gives 3, 10, 17 and so on. As 7 is odd, the values
// repeat only after 256 bytes, and data shifted by less than that does not compare equal.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Counts the references a ring holds on lent bytes.
struct CountingLender : IRingLender
{
    void RetainLent() override { ++references; }
    void ReleaseLent() override { --references; }
    // A plain int, which is enough because the test using it drives the ring from a single thread.
    int references = 0;
};

// Checks the half-open range from "from" up to but not including "to"; an empty range counts as
// zero.
bool AllZero(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
    {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// One open mode with the access it is expected to grant; writing and truncating share one flag.
struct ModeCase
{
    FileOpenMode mode;
    bool canRead;
    bool canWrite;
};

class MemoryFileModeTest : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(MemoryFileModeTest, ModeDecidesWhatIsAllowed)
{
    const ModeCase& c = GetParam();
    uint8_t buffer[16] = {1, 2, 3, 4};
    SingleBlockMemoryFileData* data = TAVIX_NEW(SingleBlockMemoryFileData, MemoryLabel::File, MemoryLabel::File, buffer, 16, false);
    MemoryFile file(MemoryLabel::File, data, c.mode);
    // The file took its own reference, so the test can drop its one here and the storage lives on
    // as long as the file holds it.
    data->Release();

    uint8_t out[4] = {};
    uint64_t count = 99;
    EXPECT_EQ(file.ReadAt(0, 4, out, &count), c.canRead);
    EXPECT_EQ(file.WriteAt(0, 2, "ab", &count), c.canWrite);
    EXPECT_EQ(file.Truncate(8), c.canWrite);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    // After Close the same calls fail in every mode, including those allowed a moment ago, and the
    // size reads as 0.
    EXPECT_FALSE(file.ReadAt(0, 4, out, &count));
    EXPECT_FALSE(file.Seek(0, kSeekBegin));
    EXPECT_EQ(file.Size(), 0u);
}

// Append behaves like write here: it grants writing and truncating but refuses reads.
INSTANTIATE_TEST_SUITE_P(Modes, MemoryFileModeTest,
                         ::testing::Values(ModeCase{kFileOpenModeRead, true, false}, ModeCase{kFileOpenModeWrite, false, true},
                                           ModeCase{kFileOpenModeReadWrite, true, true}, ModeCase{kFileOpenModeAppend, false, true}));

TEST(MemoryFile, ReadAtEndAndSeekBounds)
{
    // Without storage handed in, the file creates its own, which starts empty and grows with
    // writes.
    MemoryFile file(MemoryLabel::File, nullptr, kFileOpenModeReadWrite);
    const std::vector<uint8_t> bytes = Pattern(100, 3);
    uint64_t count = 0;
    ASSERT_TRUE(file.WriteAt(0, bytes.size(), bytes.data(), &count));
    EXPECT_EQ(count, 100u);
    // WriteAt moves the position to the end of what it wrote, here 0 + 100.
    EXPECT_EQ(file.Position(), 100u);

    uint8_t out[8];
    // Set to a wrong value first, so the 0 below must have been stored by the call. Reading at the
    // end is a success with no bytes, not an error.
    count = 99;
    EXPECT_TRUE(file.ReadAt(100, 8, out, &count));
    EXPECT_EQ(count, 0u);

    EXPECT_TRUE(file.Seek(100, kSeekBegin));
    // The end itself is a valid position but one past it is not, and a refused seek leaves the
    // position where it was.
    EXPECT_FALSE(file.Seek(101, kSeekBegin));
    EXPECT_EQ(file.Position(), 100u);
    EXPECT_FALSE(file.Seek(-1, kSeekBegin)); // a negative target compares as huge
    EXPECT_TRUE(file.Seek(0, kSeekEnd));
    EXPECT_EQ(file.Position(), 100u);
    // 100 - 30 gives 70, and the 8 bytes read from there move the position to 78.
    EXPECT_TRUE(file.Seek(-30, kSeekCurrent));
    EXPECT_EQ(file.Position(), 70u);
    ASSERT_TRUE(file.Read(8, out, &count));
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(0, std::memcmp(out, bytes.data() + 70, 8));
    EXPECT_EQ(file.Position(), 78u);
}

TEST(SingleBlockMemoryFileData, CallerBufferIsAFixedWindow)
{
    uint8_t buffer[16] = {};
    SingleBlockMemoryFileData* data = TAVIX_NEW(SingleBlockMemoryFileData, MemoryLabel::File, MemoryLabel::File, buffer, 16, false);
    const std::vector<uint8_t> bytes = Pattern(20, 1);
    // Writes are cut at the end of the caller's buffer: of 20 bytes 16 are taken, and a write
    // starting at 16 takes none. Callers have to look at the returned count.
    EXPECT_EQ(data->Write(0, 20, bytes.data()), 16u);
    EXPECT_EQ(0, std::memcmp(buffer, bytes.data(), 16)); // written in place
    EXPECT_EQ(data->Write(16, 4, bytes.data()), 0u);
    EXPECT_EQ(data->GetSize(), 16u);

    // Growing by SetSize turns the window into an owned copy; the caller's buffer is left alone.
    data->SetSize(40);
    EXPECT_EQ(data->GetSize(), 40u);
    // Offset 30 lies beyond the original 16 bytes, so this write succeeds only because SetSize
    // made the storage larger.
    EXPECT_EQ(data->Write(30, 4, "wxyz"), 4u);
    std::vector<uint8_t> out(40);
    EXPECT_EQ(data->Read(0, 40, out.data()), 40u);
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), 16));
    EXPECT_TRUE(AllZero(out, 16, 30)); // grown bytes nobody wrote are zero
    EXPECT_EQ(0, std::memcmp(out.data() + 30, "wxyz", 4));
    data->Release();
}

TEST(SingleBlockMemoryFileData, OwnedBufferGrowsAndClones)
{
    SingleBlockMemoryFileData* data = TAVIX_NEW(SingleBlockMemoryFileData, MemoryLabel::File, MemoryLabel::File, nullptr, 8, false);
    // Without a buffer the 8 is a capacity and not a length, so the storage starts empty.
    EXPECT_EQ(data->GetSize(), 0u);
    EXPECT_EQ(data->GetCapacity(), 8u);
    const std::vector<uint8_t> bytes = Pattern(30, 5);
    // Starts past the end on purpose: the size becomes 10 + 30 = 40, the buffer grows beyond its 8
    // bytes, and the skipped first 10 bytes must read as zero.
    EXPECT_EQ(data->Write(10, 30, bytes.data()), 30u);
    EXPECT_EQ(data->GetSize(), 40u);
    EXPECT_GE(data->GetCapacity(), 40u);

    MemoryFileData* copy = data->Clone();
    ASSERT_NE(copy, nullptr);
    // The clone has a count of its own starting at one, so it needs its own Release besides the
    // original's.
    EXPECT_EQ(copy->GetRefCount(), 1);
    data->Write(10, 3, "xyz"); // the copy is independent
    std::vector<uint8_t> out(40);
    ASSERT_EQ(copy->Read(0, 40, out.data()), 40u);
    EXPECT_TRUE(AllZero(out, 0, 10));
    EXPECT_EQ(0, std::memcmp(out.data() + 10, bytes.data(), 30));

    void* contents = nullptr;
    // Lock hands out a pointer to the whole contents from offset 0. The same pointer goes back to
    // Unlock before the storage is released.
    ASSERT_TRUE(copy->Lock(&contents));
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(contents) + 10, bytes.data(), 30));
    copy->Unlock(contents);
    copy->Release();
    data->Release();
}

TEST(MultiBlocksMemoryFileData, WritesAllocateOnlyTheBlocksTheyTouch)
{
    MultiBlocksMemoryFileData* data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    const std::vector<uint8_t> bytes = Pattern(10, 9);
    // The write straddles the block border at 8192: 2 bytes go into block 0 and 8 into block 1,
    // and the size becomes 8200.
    EXPECT_EQ(data->Write(8190, 10, bytes.data()), 10u);
    EXPECT_EQ(data->GetSize(), 8200u);
    EXPECT_EQ(data->GetBlockCount(), 2u);
    EXPECT_TRUE(data->IsBlockPresent(0));
    EXPECT_TRUE(data->IsBlockPresent(1));
    // Filled with a non-zero byte, so zeros found afterwards were put there by Read.
    std::vector<uint8_t> out(8200, 0xAA);
    EXPECT_EQ(data->Read(0, 8200, out.data()), 8200u);
    EXPECT_TRUE(AllZero(out, 0, 8190)); // a fresh block is zero-filled
    EXPECT_EQ(0, std::memcmp(out.data() + 8190, bytes.data(), 10));
    data->Release();

    data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    EXPECT_EQ(data->Write(8190, 2, bytes.data()), 2u);
    // The write ends exactly at the border, 8190 + 2 = 8192. The table already has an entry for
    // the next block, but no memory stands behind it, so the block count is not the number of
    // allocated blocks.
    EXPECT_EQ(data->GetBlockCount(), 2u);
    EXPECT_TRUE(data->IsBlockPresent(0));
    EXPECT_FALSE(data->IsBlockPresent(1));
    data->Release();
}

TEST(MultiBlocksMemoryFileData, FreshBlockShowsZerosAroundAWriteInItsMiddle)
{
    // Blocks freed full of bytes first, so a fresh block is likely to come back with stale ones.
    const std::vector<uint8_t> stale(4 * 8192, 0xEE);
    MultiBlocksMemoryFileData* old = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    ASSERT_EQ(old->Write(0, stale.size(), stale.data()), stale.size());
    old->Release();

    MultiBlocksMemoryFileData* data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    const std::vector<uint8_t> bytes = Pattern(10, 3);
    EXPECT_EQ(data->Write(100, 10, bytes.data()), 10u);
    // Starts at 8197, which leaves 110 to 8197 unwritten across both blocks. That gap now lies
    // inside the file and has to read as zeros, not as whatever the memory held before.
    EXPECT_EQ(data->Write(8192 + 5, 10, bytes.data()), 10u); // the file now spans the first block's tail
    std::vector<uint8_t> out(8192 + 15, 0xAA);
    EXPECT_EQ(data->Read(0, out.size(), out.data()), out.size());
    EXPECT_TRUE(AllZero(out, 0, 100));
    EXPECT_EQ(0, std::memcmp(out.data() + 100, bytes.data(), 10));
    EXPECT_TRUE(AllZero(out, 110, 8192 + 5));
    // A later write into the same block keeps what the first one wrote.
    EXPECT_EQ(data->Write(50, 10, bytes.data()), 10u);
    EXPECT_EQ(data->Read(0, out.size(), out.data()), out.size());
    EXPECT_EQ(0, std::memcmp(out.data() + 50, bytes.data(), 10));
    EXPECT_EQ(0, std::memcmp(out.data() + 100, bytes.data(), 10));
    // The later write covers 50 to 60, so the bytes between it and the first write at 100 must
    // still be zero.
    EXPECT_TRUE(AllZero(out, 60, 100));
    data->Release();
}

TEST(MultiBlocksMemoryFileData, ZeroBlockSizeFallsBackToTheDefault)
{
    MultiBlocksMemoryFileData* data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 0);
    // Offsets cannot be divided into blocks of size zero, so the default size steps in and writing
    // works as usual.
    EXPECT_EQ(data->GetBlockSize(), MultiBlocksMemoryFileData::kDefaultBlockSize);
    EXPECT_EQ(data->Write(5, 3, "abc"), 3u);
    char out[3] = {};
    EXPECT_EQ(data->Read(5, 3, out), 3u);
    EXPECT_EQ(std::string(out, 3), "abc");
    data->Release();
}

TEST(MultiBlocksMemoryFileData, SetSizeGrowsWithZerosAndShrinksKeepingThePrefix)
{
    MultiBlocksMemoryFileData* data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    // Grows the file without any write; the new bytes count towards the size and read as zeros.
    data->SetSize(100);
    EXPECT_EQ(data->GetSize(), 100u);
    std::vector<uint8_t> out(100, 0xAA);
    EXPECT_EQ(data->Read(0, 100, out.data()), 100u);
    EXPECT_TRUE(AllZero(out, 0, 100));
    data->Release();

    data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    const std::vector<uint8_t> bytes = Pattern(20000, 2);
    EXPECT_EQ(data->Write(0, bytes.size(), bytes.data()), 20000u);
    // 20000 bytes need three blocks of 8192, while 9000 need two: one full block and 808 bytes of
    // the next.
    data->SetSize(9000);
    EXPECT_EQ(data->GetSize(), 9000u);
    EXPECT_EQ(data->GetBlockCount(), 2u);
    out.assign(20000, 0xAA);
    // Asks for more than is left; the read stops at the new size and returns 9000.
    EXPECT_EQ(data->Read(0, 20000, out.data()), 9000u);
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), 9000));
    // Growing again shows zeros where the cut bytes were.
    data->SetSize(12000);
    EXPECT_EQ(data->Read(0, 12000, out.data()), 12000u);
    // Bytes 9000 to 12000 lie in the second block, which was kept when shrinking. Dropping whole
    // blocks is not enough: the cut tail of that block has to be cleared as well, or old data
    // would reappear here.
    EXPECT_TRUE(AllZero(out, 9000, 12000));
    data->Release();
}

TEST(MultiBlocksMemoryFileData, CloneKeepsAbsentBlocksAbsent)
{
    MultiBlocksMemoryFileData* data = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, 8192);
    const std::vector<uint8_t> bytes = Pattern(100, 4);
    data->Write(0, 100, bytes.data());
    // Skips blocks 1 and 2 entirely, so they stay without memory and read as zeros.
    data->Write(3 * 8192, 100, bytes.data());
    MultiBlocksMemoryFileData* copy = static_cast<MultiBlocksMemoryFileData*>(data->Clone());
    ASSERT_NE(copy, nullptr);
    // The original goes away before the copy is read, so the copy cannot depend on the original's
    // blocks.
    data->Release();
    EXPECT_EQ(copy->GetSize(), 3u * 8192 + 100);
    EXPECT_FALSE(copy->IsBlockPresent(1));
    EXPECT_FALSE(copy->IsBlockPresent(2));
    std::vector<uint8_t> out(copy->GetSize(), 0xAA);
    EXPECT_EQ(copy->Read(0, out.size(), out.data()), out.size());
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), 100));
    EXPECT_TRUE(AllZero(out, 100, 3 * 8192));
    EXPECT_EQ(0, std::memcmp(out.data() + 3 * 8192, bytes.data(), 100));

    // Lock over several blocks gives one contiguous copy.
    void* contents = nullptr;
    // The storage itself is scattered, with two blocks absent. The locked view still has to place
    // byte 3 * 8192 at that distance from its start.
    ASSERT_TRUE(copy->Lock(&contents));
    EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(contents) + 3 * 8192, bytes.data(), 100));
    copy->Unlock(contents);
    copy->Release();
}

TEST(RingBufferMemoryFileData, PartialBlockIsReadableOnlyAfterFinish)
{
    RingBufferMemoryFileData* ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    // With waits on, the first read would wait for bytes that this single thread has yet to
    // release. With waits off it returns short.
    ring->SetWaitsEnabled(false);
    const std::vector<uint8_t> bytes = Pattern(40000, 6);
    EXPECT_EQ(ring->Write(0, bytes.size(), bytes.data()), 40000u);
    std::vector<uint8_t> out(40000);
    // 40000 bytes fill one block of 32768 and leave 7232 in the next, which stays hidden until
    // FinishWriting.
    EXPECT_EQ(ring->Read(0, 40000, out.data()), 32768u);
    ring->FinishWriting();
    EXPECT_EQ(ring->Read(0, 40000, out.data()), 40000u);
    EXPECT_EQ(out, bytes);
    // Finishing is final: later writes take nothing.
    EXPECT_EQ(ring->Write(0, 10, bytes.data()), 0u);

    void* contents = nullptr;
    // A ring supports neither locking nor cloning, so callers have to handle the false and the
    // null.
    EXPECT_FALSE(ring->Lock(&contents));
    EXPECT_EQ(ring->Clone(), nullptr);
    ring->Release();
}

TEST(RingBufferMemoryFileData, BorrowShowsReadableBytesOfOneBlockInPlace)
{
    RingBufferMemoryFileData* ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    const std::vector<uint8_t> bytes = Pattern(40000, 5);
    ASSERT_EQ(ring->Write(0, bytes.size(), bytes.data()), bytes.size());
    const uint8_t* view = nullptr;
    // Up to the end of the block, or the size asked for.
    EXPECT_EQ(ring->Borrow(100, 1u << 20, &view), 32768u - 100);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(0, std::memcmp(view, bytes.data() + 100, 32768 - 100));
    EXPECT_EQ(ring->Borrow(100, 16, &view), 16u);
    // The partly filled block is not readable until the writing ends; borrowing never waits.
    EXPECT_EQ(ring->Borrow(32768, 100, &view), 0u);
    EXPECT_EQ(view, nullptr);
    ring->FinishWriting();
    // FinishWriting opened up the partial block, so its 7232 bytes can now be borrowed.
    EXPECT_EQ(ring->Borrow(32768, 1u << 20, &view), 40000u - 32768);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(0, std::memcmp(view, bytes.data() + 32768, 40000 - 32768));
    EXPECT_EQ(ring->Borrow(40000, 100, &view), 0u);
    ring->DiscardBefore(32768);
    // The offset lies in the discarded block. The count is 0 and the view is reset to null, so no
    // stale pointer is left in it.
    EXPECT_EQ(ring->Borrow(100, 16, &view), 0u);
    EXPECT_EQ(view, nullptr);
    ring->SetWaitsEnabled(false);
    ring->Release();
}

TEST(RingBufferMemoryFileData, LentBytesAreReadInPlaceAndHeldUntilDiscardedPast)
{
    CountingLender lender;
    const std::vector<uint8_t> bytes = Pattern(200000, 3);
    // A separate array, so these bytes cannot adjoin the earlier lent ones in memory and need a
    // reference of their own.
    const std::vector<uint8_t> apart = Pattern(10, 9);
    RingBufferMemoryFileData* ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    ring->SetUnbounded(false);
    // Copied bytes still in a partly filled block come first.
    ASSERT_EQ(ring->Write(0, 1000, bytes.data()), 1000u);
    EXPECT_EQ(ring->WriteLent(bytes.data() + 1000, 100000, &lender), 100000u);
    // Begins in memory exactly where the previous lent bytes ended, at 1000 + 100000, so the ring
    // extends that stretch and takes no second reference.
    EXPECT_EQ(ring->WriteLent(bytes.data() + 101000, 99000, &lender), 99000u);
    EXPECT_EQ(lender.references, 1) << "adjoining lent bytes make one stretch";
    EXPECT_EQ(ring->GetSize(), 200000u);
    EXPECT_EQ(ring->GetBlocksAllocated(), 1u) << "lent bytes take no block of a bounded ring";

    const uint8_t* view = nullptr;
    // The copied bytes can be read although their block was not full and the writing has not
    // finished. The view ends at 1000, where the lent memory begins.
    EXPECT_EQ(ring->Borrow(0, 1u << 20, &view), 1000u);
    // A lent stretch is not cut at 32768: the view runs from 5000 to 200000, and the pointer check
    // shows it is the lender's own memory.
    EXPECT_EQ(ring->Borrow(5000, 1u << 20, &view), 195000u);
    EXPECT_EQ(view, bytes.data() + 5000);
    std::vector<uint8_t> out(bytes.size());
    EXPECT_EQ(ring->Read(0, out.size(), out.data()), out.size());
    EXPECT_EQ(out, bytes);

    ASSERT_EQ(ring->WriteLent(apart.data(), apart.size(), &lender), apart.size());
    EXPECT_EQ(lender.references, 2);
    uint8_t tail[10] = {};
    EXPECT_EQ(ring->Read(200000, 10, tail), 10u);
    EXPECT_EQ(0, std::memcmp(tail, apart.data(), 10));
    // 150000 falls inside the lent stretch from 1000 to 200000, which is therefore kept whole with
    // its reference.
    ring->DiscardBefore(150000); // only the copied block ends before
    EXPECT_EQ(lender.references, 2);
    EXPECT_EQ(ring->Borrow(500, 10, &view), 0u);
    // The first stretch ends exactly here and is given back. The 10 separate bytes at 200000
    // remain held.
    ring->DiscardBefore(200000);
    EXPECT_EQ(lender.references, 1);
    ring->FinishWriting();
    // A refused write takes no reference either; otherwise the count would not come back to 0
    // after the Release.
    EXPECT_EQ(ring->WriteLent(apart.data(), apart.size(), &lender), 0u);
    ring->Release();
    EXPECT_EQ(lender.references, 0) << "the ring gives back what it still held";
}

TEST(RingBufferMemoryFileData, DiscardedBytesAreGoneAndBlocksAreRecycled)
{
    RingBufferMemoryFileData* ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    ring->SetWaitsEnabled(false);
    // Exactly three full blocks, so all of them can be read without FinishWriting.
    const std::vector<uint8_t> bytes = Pattern(3 * 32768, 8);
    ASSERT_EQ(ring->Write(0, bytes.size(), bytes.data()), bytes.size());
    ring->DiscardBefore(40000); // only the first block ends before 40000
    // The size counts everything written so far. Discarding does not lower it, and later bytes
    // keep their offsets.
    EXPECT_EQ(ring->GetSize(), bytes.size());
    uint8_t out[16];
    EXPECT_EQ(ring->Read(100, 16, out), 0u);
    EXPECT_EQ(ring->Read(40000, 16, out), 16u);
    EXPECT_EQ(0, std::memcmp(out, bytes.data() + 40000, 16));
    // The offset 0 does not overwrite anything: a ring appends. The new bytes need a fourth block,
    // which is made from the discarded one, so the allocation count stays at 3.
    ASSERT_EQ(ring->Write(0, 32768, bytes.data()), 32768u);
    EXPECT_EQ(ring->GetBlocksAllocated(), 3u); // the freed block was reused
    ring->Release();
}

TEST(RingBufferMemoryFileData, BoundedWriterWaitsForDiscardAndStopsWhenWaitsEnd)
{
    RingBufferMemoryFileData* ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    ring->SetUnbounded(false);
    ring->RaiseMaxBlocks(2); // never lowers the bound of 4
    EXPECT_EQ(ring->GetMaxBlocks(), 4u);
    const std::vector<uint8_t> bytes = Pattern(5 * 32768, 1);

    uint64_t written = 0;
    // Needs its own thread because five blocks do not fit under the bound of four: the write
    // cannot finish until the main thread discards one.
    std::thread writer([&] { written = ring->Write(0, bytes.size(), bytes.data()); });
    // The reader takes the first block, then frees it: the fifth block can be made of it.
    std::vector<uint8_t> out(32768);
    // May run before the writer has filled anything; it then waits until the first block is
    // complete.
    EXPECT_EQ(ring->Read(0, 32768, out.data()), 32768u);
    EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), 32768));
    ring->DiscardBefore(32768);
    // The join has to come before the check, since the writer thread stores the result in a shared
    // plain variable.
    writer.join();
    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(ring->GetBlocksAllocated(), 4u);

    // No block is freed now: a further write waits until waits are disabled, then returns short.
    std::thread blocked([&] { written = ring->Write(0, 32768, bytes.data()); });
    // It does not matter whether the other thread is already waiting: with no free block and waits
    // off, the write returns 0 either way.
    ring->SetWaitsEnabled(false);
    blocked.join();
    EXPECT_EQ(written, 0u);
    ring->Release();
}

TEST(RingBufferMemoryFileData, ReaderWaitsForTheWriter)
{
    RingBufferMemoryFileData* ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    const std::vector<uint8_t> bytes = Pattern(50000, 2);
    std::vector<uint8_t> out(50000);
    uint64_t got = 0;
    // Asks for more than one block, so it has to keep waiting: the last 50000 - 32768 = 17232
    // bytes become readable only with FinishWriting.
    std::thread reader([&] { got = ring->Read(0, out.size(), out.data()); });
    ring->Write(0, 20000, bytes.data());
    // Again offset 0, yet these bytes follow the first 20000, as the final comparison with the
    // whole pattern shows.
    ring->Write(0, 30000, bytes.data() + 20000);
    ring->FinishWriting();
    reader.join();
    EXPECT_EQ(got, 50000u);
    EXPECT_EQ(out, bytes);
    ring->SetWaitsEnabled(false);
    ring->Release();
}

TEST(FileAdapter, OwningEntryClosesAndFreesTheFile)
{
    MemoryFile* file = TAVIX_NEW(MemoryFile, MemoryLabel::File, MemoryLabel::File, nullptr, kFileOpenModeReadWrite);
    MemoryFileData* data = file->GetData();
    data->Retain(); // watch the storage outlive nothing but this test's reference
    {
        FileAccessor accessor;
        // Passing true hands the file to the entry, so closing the accessor also frees it and the
        // test must not touch the file afterwards.
        ASSERT_TRUE(accessor.Open(MakeAdapterEntry(MemoryLabel::File, file, true), kFileOpenModeReadWrite, 0));
        uint64_t written = 0;
        ASSERT_TRUE(accessor.WriteAt(0, 10, "0123456789", &written));
        EXPECT_EQ(written, 10u);
        EXPECT_EQ(accessor.Size(), 10u);
        EXPECT_TRUE(accessor.Seek(2, kSeekBegin));
        char out[4] = {};
        uint64_t read = 0;
        ASSERT_TRUE(accessor.Read(3, out, &read));
        EXPECT_EQ(std::string(out, 3), "234");
        EXPECT_EQ(accessor.Position(), 5u);
        // One reference is held by the file and one by this test. The test's own keeps the storage
        // alive so that the count can still be read after the close.
        EXPECT_EQ(data->GetRefCount(), 2);
        EXPECT_TRUE(accessor.Close());
        // The file released its reference on the storage when it was freed.
        EXPECT_EQ(data->GetRefCount(), 1);
        // Closing also clears the handler in the entry, which would otherwise point to a file
        // already freed.
        EXPECT_EQ(accessor.GetEntry().GetAccessorHandler(), nullptr);
    }
    data->Release();
}

TEST(FileAdapter, NonOwningEntryLeavesTheFileToItsOwner)
{
    // Lives on the stack, so the entry must not free it; that is what passing false ensures.
    MemoryFile file(MemoryLabel::File, nullptr, kFileOpenModeReadWrite);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(MakeAdapterEntry(MemoryLabel::File, &file, false), kFileOpenModeRead, 0));
        uint64_t written = 0;
        // The accessor was opened for reading, but the write succeeds: the mode of the MemoryFile
        // itself decides, and that is read and write.
        ASSERT_TRUE(accessor.Write(4, "abcd", &written));
        EXPECT_TRUE(accessor.Close());
    }
    // Closing the accessor did not close the file, and the 4 bytes written through it are still
    // there.
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 4u);
}

TEST(MemoryFileEntry, AccessorReadsTheCallerBuffer)
{
    char buffer[] = "memory file entry";
    FileAccessor accessor;
    // sizeof counts the terminating zero too, so the file is 18 bytes long for 17 characters.
    ASSERT_TRUE(accessor.Open(CreateMemoryFileEntry(MemoryLabel::File, kFileOpenModeRead, buffer, sizeof(buffer), false), kFileOpenModeRead, 0));
    char out[sizeof(buffer)] = {};
    uint64_t read = 0;
    // Offset 7 is just past "memory " with its space, so 4 bytes give "file".
    ASSERT_TRUE(accessor.ReadAt(7, 4, out, &read));
    EXPECT_EQ(std::string(out, read), "file");
    uint64_t written = 0;
    EXPECT_FALSE(accessor.WriteAt(0, 1, "x", &written)); // read mode
    EXPECT_TRUE(accessor.Close());
    // The refused write left the caller's buffer as it was.
    EXPECT_STREQ(buffer, "memory file entry");
}
} // namespace
