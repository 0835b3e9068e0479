/*
 * Checks the byte layout of the command stream: where items and commands start, how they pad, how
 * they wrap at a ring's end, and that the reader lands where the writer did. A command can be
 * written in two ways, whole through Command or as an id followed by the payload's Transfer, and
 * several tests drive two streams alike and compare offsets and bytes. Transfer takes a writer or
 * a reader, so one list of items serves both directions. Both sides run on one thread here, so the
 * ring tests publish what they wrote before reading it, and release what they read before the
 * space is needed again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <type_traits>
#include <vector>

#include "Runtime/GfxDevice/Threaded/GfxCommandId.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

namespace
{
// A growable stream: filled first, then read from its start.
struct GrowableStream
{
    // The writer is already bound to the buffer when this body runs, since members are initialised
    // first. The size of 0 means the storage comes from growth, so a pointer from GetData may not
    // outlive the next write.
    GrowableStream() { buffer.Create(ProducerConsumerBuffer::kModeGrowable, 0); }
    ProducerConsumerBuffer buffer;
    // Must stay declared after the buffer: members are initialised in the order of declaration and
    // the writer takes a reference to it.
    GfxCommandWriter writer{buffer};
    uint32_t Offset() const { return writer.Offset(); }
    template <class T>
    T At(uint32_t offset) const
    {
        // Copied out rather than read through a cast pointer, because an offset is only a multiple
        // of 4 and T may need more. The caller must pass an offset with sizeof(T) bytes written
        // behind it.
        T value;
        std::memcpy(&value, buffer.GetData() + offset, sizeof(T));
        return value;
    }
};

// Listed by hand so that the table is checked against something other than itself. A command that
// gains a writer has to leave this set in the same change as its row, or the first test fails.
const std::set<uint32_t> kNeverWritten = {10002, 10022, 10023, 10024, 10025, 10028, 10029, 10039, 10044, 10084, 10106, 10114,
                                          10121, 10122, 10123, 10124, 10125, 10126, 10132, 10133, 10134, 10135, 10136, 10137,
                                          10138, 10139, 10140, 10166, 10171, 10172};
} // namespace

TEST(GfxCommandIds, OneRowPerIdInOrderWithTheNeverWrittenOnesMarked)
{
    std::set<std::string> names;
    for (uint32_t i = 0; i < kGfxCommandCount; ++i)
    {
        const GfxCommandInfo& info = kGfxCommandTable[i];
        // Row i holds the id kGfxCommandFirst + i, so the table has no gaps, and a row inserted
        // out of place shows up here for every row it shifts.
        EXPECT_EQ(info.id, kGfxCommandFirst + i);
        // The second member of insert's result is false when the name is already in the set, so
        // this fails on the later of two rows sharing a name.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        EXPECT_EQ(!info.written, kNeverWritten.count(info.id) == 1) << info.id;
        // The worker performs 10084 and the two stream switches although nothing writes them.
        const bool performedAnyway = info.id == 10084 || info.id == 10171 || info.id == 10172;
        EXPECT_EQ(IsReservedGfxCommand(info.id), !info.written && !performedAnyway) << info.id;
    }
    // Ids around the table count as reserved as well, and the lookup gives null for one past the
    // end, so a caller must test its result before using an id taken from a stream.
    EXPECT_TRUE(IsReservedGfxCommand(10000));
    EXPECT_TRUE(IsReservedGfxCommand(10181));
    EXPECT_TRUE(IsReservedGfxCommand(0));
    EXPECT_EQ(GetGfxCommandInfo(10181), nullptr);
}

// Spot checks of what follows a command: a publish, a wait for the other side, or nothing. Each
// listed id must have a row, because the result of the lookup is dereferenced directly.
TEST(GfxCommandIds, PublishAndWaitAsTheTablesSay)
{
    for (uint32_t id : {10004u, 10009u, 10033u, 10061u, 10083u, 10085u, 10087u, 10109u, 10115u, 10173u, 10178u})
        EXPECT_EQ(GetGfxCommandInfo(id)->then, kGfxCommandThenPUBLISH) << id;
    for (uint32_t id : {10076u, 10086u, 10095u, 10096u, 10098u, 10108u, 10130u, 10131u, 10144u, 10152u})
        EXPECT_EQ(GetGfxCommandInfo(id)->then, kGfxCommandThenWAIT) << id;
    for (uint32_t id : {10001u, 10018u, 10027u, 10036u, 10069u, 10081u, 10112u, 10127u})
        EXPECT_EQ(GetGfxCommandInfo(id)->then, kGfxCommandThenNONE) << id;
}

// Each item kind written after a 4-byte prefix (position 4, not a multiple of 8) and after an 8-byte
// one: where the next item starts.
TEST(GfxCommandStreamItems, KindsStartAndEndWhereTheFormatSays)
{
    struct Case
    {
        const char* kind;
        std::function<void(GfxCommandWriter&)> write;
        // Absolute offsets, prefix included. A pointer after 4 bytes skips to 8 and ends at 16;
        // after 8 bytes it skips nothing and also ends at 16. The packed 64-bit item needs only a
        // multiple of 4, so it ends at 12 and 16. Seven bytes round up to 8, a single byte takes a
        // whole word, and zero bytes take nothing.
        uint32_t endAfter4, endAfter8;
    };
    const uint64_t value64 = 0x1122334455667788ull;
    const void* bytes = "abcdefg";
    const Case cases[] = {
        {"u32", [](GfxCommandWriter& w) { w.U32(7u); }, 8, 12},
        {"u8", [](GfxCommandWriter& w) { w.U8(uint8_t{7}); }, 8, 12},
        {"ptr", [&](GfxCommandWriter& w) { w.Ptr(bytes); }, 16, 16},
        {"u64", [&](GfxCommandWriter& w) { w.U64(value64); }, 16, 16},
        {"u64/4", [&](GfxCommandWriter& w) { w.U64Packed(value64); }, 12, 16},
        {"rec 28", [](GfxCommandWriter& w) { w.Record(CmdClear::Record{}); }, 32, 36},
        {"rec8 16", [](GfxCommandWriter& w) { w.Record8(CmdResolveDepth::Record{}); }, 24, 24},
        {"bytes(7)", [&](GfxCommandWriter& w) { w.Bytes(bytes, 7); }, 12, 16},
        {"bytes(0)", [&](GfxCommandWriter& w) { w.Bytes(bytes, 0); }, 4, 8},
    };
    for (const Case& c : cases)
    {
        for (uint32_t prefix : {4u, 8u})
        {
            GrowableStream s;
            // Moves the writer past the prefix without filling it. Only offsets are compared in
            // this test, so the content does not matter.
            s.writer.Reserve(prefix, 4);
            c.write(s.writer);
            EXPECT_EQ(s.Offset(), prefix == 4 ? c.endAfter4 : c.endAfter8) << c.kind << " after " << prefix;
        }
    }
}

// The whole command (id included) from position 0 and from position 4: the item sizes of the tables.
TEST(GfxCommandStreamItems, CommandSizesFromTheTables)
{
    // The payloads hold pointers to these arrays and the size follows from the counts, so empty
    // elements are enough. They have to outlive the lambdas that capture them by reference.
    const TextureBinding bindings[2] = {};
    const VertexStreamSource streams[1] = {};
    const DrawBuffersRange ranges[1] = {};
    struct Case
    {
        const char* command;
        std::function<void(GfxCommandWriter&)> payload;
        // Sizes count from the command's own start, skipped words included. A 96-byte item aligned
        // to 8 gives 4 + 4 skipped + 96 = 104 from 0, but 4 + 96 = 100 from 4, where the id
        // already ends on a multiple of 8. For 10180 it is the start at 4 that costs the extra
        // word, 32 against 28.
        uint32_t sizeAt0, sizeAt4;
    };
    const Case cases[] = {
        {"10001 none", [](GfxCommandWriter&) {}, 4, 4},
        {"10004 rec 28", [](GfxCommandWriter& w) { CmdClear c; c.Transfer(w); }, 32, 32},
        // A ptr right after an id at a multiple of 8 skips 4 bytes; after an id at 4 it does not.
        {"10009 ptr", [](GfxCommandWriter& w) { CmdState<ClientBlendState> c; c.Transfer(w); }, 16, 12},
        {"10015 ptr u32", [](GfxCommandWriter& w) { CmdSetStencilState c; c.Transfer(w); }, 20, 16},
        {"10027 rec 16", [](GfxCommandWriter& w) { CmdRect c; c.Transfer(w); }, 20, 20},
        {"10032 count 0", [](GfxCommandWriter& w) { CmdSetTextures c; c.Transfer(w); }, 12, 12},
        {"10032 count 2",
         [&](GfxCommandWriter& w) {
             CmdSetTextures c;
             // The 2 is the number of bindings and has to match the array. Against the empty form
             // the command grows from 12 to 36 bytes, 12 for each binding.
             c.header = {1, 2};
             c.bindings = bindings;
             c.Transfer(w);
         },
         36, 36},
        {"10033 rec 36", [](GfxCommandWriter& w) { CmdSetTextureParams c; c.Transfer(w); }, 40, 40},
        {"10036 rec8 96", [](GfxCommandWriter& w) { CmdSetShaders c; c.Transfer(w); }, 104, 100},
        {"10038 no data", [](GfxCommandWriter& w) { CmdUpdateConstantBuffer c; c.Transfer(w); }, 32, 28},
        {"10061 rec8 112", [](GfxCommandWriter& w) { CmdSetRenderTargets c; c.Transfer(w); }, 120, 116},
        {"10069 rec 40", [](GfxCommandWriter& w) { CmdUploadTexture2D c; c.Transfer(w); }, 44, 44},
        {"10078 u64/4", [](GfxCommandWriter& w) { CmdCopyTexture c; c.Transfer(w); }, 12, 12},
        {"10083 no value", [](GfxCommandWriter& w) { CmdPresentFrame c; c.Transfer(w); }, 12, 12},
        {"10083 value",
         [](GfxCommandWriter& w) {
             CmdPresentFrame c;
             // With this header the optional value follows, which adds one word: 16 bytes instead
             // of 12.
             c.header = {1, 1, {0, 0}, 1};
             c.Transfer(w);
         },
         16, 16},
        {"10098 u64 ptr ptr", [](GfxCommandWriter& w) { CmdResetRenderContext c; c.Transfer(w); }, 32, 28},
        {"10112 rec8 32", [](GfxCommandWriter& w) { CmdUpdateBuffer c; c.Transfer(w); }, 40, 36},
        {"10115 S=1 R=1",
         [&](GfxCommandWriter& w) {
             CmdDrawBuffers c;
             // The counts tell Transfer how many elements to take from each array, so they must
             // not exceed the arrays' lengths. Here the payload comes to 80 bytes, after 4 skipped
             // bytes when the id starts at 0.
             c.record.streamCount = 1;
             c.record.rangeCount = 1;
             c.streams = streams;
             c.ranges = ranges;
             c.Transfer(w);
         },
         88, 84},
        {"10127 ptr u8", [](GfxCommandWriter& w) { CmdAllocSurface c; c.Transfer(w); }, 20, 16},
        {"10142 u64 u32", [](GfxCommandWriter& w) { CmdPluginEvent c; c.Transfer(w); }, 20, 16},
        // An empty name: L = 1, one 4-byte item.
        {"10174 empty name",
         [](GfxCommandWriter& w) {
             CmdTextureName c;
             c.header = {9, 1};
             c.name = "";
             c.Transfer(w);
         },
         16, 16},
        {"10180", [](GfxCommandWriter& w) { CmdWaitForAsyncUpload c; c.Transfer(w); }, 28, 32},
    };
    for (const Case& c : cases)
    {
        for (uint32_t start : {0u, 4u})
        {
            GrowableStream s;
            s.writer.Reserve(start, 4);
            // An id takes one word whatever its value, so the same one can stand in front of each
            // payload.
            s.writer.U32(10001u);
            c.payload(s.writer);
            // The start is subtracted so that both columns hold a size, not a position.
            EXPECT_EQ(s.Offset() - start, start == 0 ? c.sizeAt0 : c.sizeAt4) << c.command << " at " << start;
        }
    }
}

// Streamed data is a word with the total size, then pieces of at most 4096 bytes, each followed by
// the word 1234. Ten thousand bytes split into 4096 + 4096 + 1808, which makes 4 + 4100 + 4100 +
// 1812 = 10016 bytes in the stream.
TEST(GfxCommandStreamItems, StreamedFormOfTenThousandBytes)
{
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    GrowableStream s;
    ASSERT_TRUE(s.buffer.WriteStreamingData(data.data(), 10000, 4, kGfxStreamPieceSize));
    EXPECT_EQ(s.Offset(), GfxStreamedFormSize(10000));
    EXPECT_EQ(s.Offset(), 4u + 4096 + 4 + 4096 + 4 + 1808 + 4);
    EXPECT_EQ(s.At<uint32_t>(0), 10000u);
    EXPECT_EQ(s.At<uint32_t>(4 + 4096), 1234u);
    EXPECT_EQ(s.At<uint32_t>(4 + 4096 + 4 + 4096), 1234u);
    EXPECT_EQ(s.At<uint32_t>(4 + 4096 + 4 + 4096 + 4 + 1808), 1234u);
    // The last piece starts at 8204 in the stream but at 8192 in the data: the difference is the
    // size word and the two words after the earlier pieces.
    EXPECT_EQ(std::memcmp(s.buffer.GetData() + 4 + 4096 + 4 + 4096 + 4, data.data() + 8192, 1808), 0);
}

// A ring whose end leaves too little room: the item moves to offset 0 on both sides, and the
// 8-aligned one after it skips a word on both sides too.
TEST(GfxCommandStreamRing, ItemsThatDoNotFitBeforeTheEndStartAtZeroForTheReaderToo)
{
    ProducerConsumerBuffer ring;
    ASSERT_TRUE(ring.Create(ProducerConsumerBuffer::kModeRing, 64));
    GfxCommandWriter writer(ring);
    GfxCommandReader reader(ring);
    const CmdRect first{RectInt{1, 2, 3, 4}};
    const CmdRect second{RectInt{5, 6, 7, 8}};

    // 44 bytes in: id + rec 16 + id + rec 16 = 40, then an id at 40.
    for (const CmdRect& c : {first, first})
    {
        writer.Id(kGfxCmdSetViewport);
        // Transfer is not const, as the same method also fills a payload from a reader, so a const
        // command has to be copied before it is written.
        CmdRect copy = c;
        copy.Transfer(writer);
    }
    writer.Publish();
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(reader.Id(), kGfxCmdSetViewport);
        CmdRect read;
        read.Transfer(reader);
        EXPECT_EQ(read.rect, first.rect);
    }
    // Gives the first 40 bytes back to the writer. The writes below wrap onto them, and with both
    // sides on one thread a writer waiting for room would never get it.
    reader.Publish();

    writer.Id(kGfxCmdSetViewport); // at 40
    CmdRect copy = second;
    copy.Transfer(writer); // 44-60 fits
    writer.Id(kGfxCmdSetScissorRect); // 60-64
    copy.Transfer(writer); // no room before 64: moves to 0
    EXPECT_EQ(ring.GetWriterOffset(), 16u);
    // The ring's address serves only as a recognisable pointer value; the payload carries the
    // pointer and not the stream, so whatever it points to must outlive the command.
    CmdStream pointer{&ring};
    writer.Id(kGfxCmdSwitchStream); // 16-20
    pointer.Transfer(writer);       // 24-32, 4 bytes skipped
    EXPECT_EQ(ring.GetWriterOffset(), 32u);
    writer.Publish();

    EXPECT_EQ(reader.Id(), kGfxCmdSetViewport);
    CmdRect read;
    read.Transfer(reader);
    EXPECT_EQ(read.rect, second.rect);
    EXPECT_EQ(reader.Id(), kGfxCmdSetScissorRect);
    // The id ended exactly at 64, so there was no space for any sign of the move. The reader has
    // to reach offset 0 by applying the writer's rule to the same item size, which is why both
    // must agree on the size of each item.
    read.Transfer(reader);
    EXPECT_EQ(read.rect, second.rect);
    EXPECT_EQ(ring.GetReaderOffset(), 16u);
    EXPECT_EQ(reader.Id(), kGfxCmdSwitchStream);
    CmdStream readPointer;
    readPointer.Transfer(reader);
    EXPECT_EQ(readPointer.stream, &ring);
    EXPECT_EQ(ring.GetReaderOffset(), 32u);
}

TEST(GfxCommandStreamRing, ACommandWrittenWholeLandsWhereItemByItemWritingPutsIt)
{
    // From every 4-byte start in a 64-byte ring: the command's items may skip to 8, or reach the end
    // and move to 0; Command/Read must give the same offsets, bytes and values as the item calls.
    for (uint32_t start = 0; start < 64; start += 4)
    {
        // One ring is written with Command and the other item by item. Start 48 shows the wrap:
        // the id takes 48-52, the pointer skips to 56-64, and the last word moves to 0-4. From 56
        // the pointer itself moves to 0-8 and the word follows at 8-12.
        ProducerConsumerBuffer whole, items;
        ASSERT_TRUE(whole.Create(ProducerConsumerBuffer::kModeRing, 64));
        ASSERT_TRUE(items.Create(ProducerConsumerBuffer::kModeRing, 64));
        std::memset(whole.GetData(), 0, 64); // skipped bytes stay as they were: the same on both
        std::memset(items.GetData(), 0, 64);
        GfxCommandWriter wholeWriter(whole), itemWriter(items);
        GfxCommandReader wholeReader(whole), itemReader(items);
        // A command without a payload is one word, so start / 4 of them bring both sides to the
        // start offset. For 0 the loops do nothing.
        for (uint32_t at = 0; at < start; at += 4)
        {
            wholeWriter.Id(kGfxCmdBlendBarrier);
            itemWriter.Id(kGfxCmdBlendBarrier);
        }
        wholeWriter.Publish();
        itemWriter.Publish();
        // The filler is read and released again, so that the command under test meets an empty
        // ring and cannot be held up for room.
        for (uint32_t at = 0; at < start; at += 4)
        {
            wholeReader.Id();
            itemReader.Id();
        }
        wholeReader.Publish();
        itemReader.Publish();

        int target = 0;
        // The address of a local gives a non-null pointer to compare later. It is never
        // dereferenced as a stencil state.
        CmdSetStencilState stencil{reinterpret_cast<ClientStencilState*>(&target), 0xA5u};
        wholeWriter.Command<kGfxCmdSetStencilState>(stencil);
        itemWriter.Id(kGfxCmdSetStencilState);
        stencil.Transfer(itemWriter);
        ASSERT_EQ(wholeWriter.Offset(), itemWriter.Offset()) << "start " << start;
        EXPECT_EQ(std::memcmp(whole.GetData(), items.GetData(), 64), 0) << "start " << start;
        wholeWriter.Publish();
        itemWriter.Publish();

        // Id takes only the id word. Read then takes the payload, and its template argument must
        // name the command whose id was just read, since it decides which items are expected.
        ASSERT_EQ(wholeReader.Id(), kGfxCmdSetStencilState);
        CmdSetStencilState read;
        wholeReader.Read<kGfxCmdSetStencilState>(read);
        EXPECT_EQ(read.record, stencil.record) << "start " << start;
        EXPECT_EQ(read.stencilRef, 0xA5u);
        EXPECT_EQ(wholeReader.Offset(), wholeWriter.Offset()) << "start " << start;
    }
}

// Commands placed whole (one check, then no check per item) against the same commands item by item,
// from a 4-byte and an 8-byte start: the same bytes, skipped words and one-byte items included.
TEST(GfxCommandStreamItems, ACommandPlacedWholeHasTheBytesOfItsItems)
{
    const VertexStreamSource streams[2] = {{nullptr, 12}, {nullptr, 20}};
    const DrawBuffersRange ranges[1] = {{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0}};
    // Five letters and the terminating zero make the length of 6 given in the header below. In the
    // stream they round up to 8 bytes, so the two padding bytes are compared as well.
    const char* name = "seven";
    int target = 0;
    struct Case
    {
        const char* command;
        std::function<void(GfxCommandWriter&, bool whole)> write;
    };
    // Builds one function that can write the same payload either way. The first argument carries
    // no data: its type lets the compiler deduce the id, which then selects the payload type.
    const auto both = []<GfxCommandId Id>(std::integral_constant<GfxCommandId, Id>, GfxCommandPayload<Id> payload) {
        // The closure owns a copy of the payload and is mutable because Transfer is not const.
        // That copy is shallow, so the arrays and the name it points to must live until the cases
        // have run.
        return [payload](GfxCommandWriter& w, bool whole) mutable {
            if (whole)
            {
                w.Command<Id>(payload);
                return;
            }
            w.Id(Id);
            payload.Transfer(w);
        };
    };
    using Front = std::integral_constant<GfxCommandId, kGfxCmdSetObjectFrontFaceInverted>;
    using Present = std::integral_constant<GfxCommandId, kGfxCmdPresentFrame>;
    using Draw = std::integral_constant<GfxCommandId, kGfxCmdDrawBuffers>;
    using Name = std::integral_constant<GfxCommandId, kGfxCmdSetRenderSurfaceName>;
    using Indexed = std::integral_constant<GfxCommandId, kGfxCmdDrawIndexedNullGeometry>;
    CmdDrawBuffers draw;
    // Only the address goes into the stream; nothing treats the int as a buffer.
    draw.record.indexBuffer = reinterpret_cast<ThreadedBuffer*>(&target);
    draw.record.streamCount = 2;
    draw.record.rangeCount = 1;
    draw.streams = streams;
    draw.ranges = ranges;
    const Case cases[] = {
        {"u8", both(Front{}, CmdObjectFrontFace{1})},
        {"present with its value", both(Present{}, CmdPresentFrame{{1, 1, {0, 0}, 9}, 3})},
        {"draw with arrays", both(Draw{}, draw)},
        {"name of 6 bytes", both(Name{}, CmdObjectName{{&target, 6, 0}, name})},
        {"u32, ptr, three words", both(Indexed{}, CmdDrawIndexedNullGeometry{4, reinterpret_cast<ThreadedBuffer*>(&target), 3, 1, 0})},
    };
    for (const Case& c : cases)
    {
        for (uint32_t start : {4u, 8u})
        {
            GrowableStream whole, items;
            for (GrowableStream* s : {&whole, &items})
            {
                // Reserving 256 bytes beyond the start makes the storage exist, so it can be
                // filled before the command is written. The offset is then set back, leaving the
                // command to be written over known bytes.
                void* prefix = s->writer.Reserve(start + 256, 4);
                std::memset(prefix, 0xCD, start + 256); // bytes an item leaves alone stay the same on both
                s->writer.Stream().SetWriterOffset(start);
            }
            c.write(whole.writer, true);
            c.write(items.writer, false);
            ASSERT_EQ(whole.Offset(), items.Offset()) << c.command << " from " << start;
            EXPECT_EQ(std::memcmp(whole.buffer.GetData(), items.buffer.GetData(), whole.Offset()), 0) << c.command << " from " << start;
        }
    }
}

// Commands keep a copy of their side of the stream between calls. Whatever moves the stream in
// between (items written or read one by one, streamed data on the stream handed out by its side, a
// wrap to the next lap, a reset, a stream made anew and smaller, the reader on another stream) must
// leave the next command where item-by-item writing and reading put it: two rings driven alike, one by Command and
// Read, one by items alone, with the same offsets and bytes after every step.
TEST(GfxCommandStreamRing, CommandsAfterTheStreamMovedElsewhereLandWhereItemsPutThem)
{
    struct Side
    {
        // The setup sits in Make because ASSERT macros return from a void function and cannot be
        // used in a constructor.
        explicit Side(bool whole) : whole(whole) { Make(ProducerConsumerBuffer::kModeRing, 256); }
        void Make(int32_t mode, uint32_t size)
        {
            // The reader lets go first, as its copy of the position belongs to the stream about to
            // be replaced.
            reader.Detach();
            // Create is called on the stream the writer hands out, not on the ring directly, so
            // that the writer does not go on from a position in the old storage.
            ASSERT_TRUE(writer.Stream().Create(mode, size));
            std::memset(ring.GetData(), 0, size); // skipped bytes stay as they were: the same on both
        }
        const bool whole;
        ProducerConsumerBuffer ring;
        GfxCommandWriter writer{ring};
        GfxCommandReader reader{ring};
    };
    const uint8_t pattern[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // The rectangle is derived from k, so a command lost, repeated or read out of order gives a
    // wrong value in the read below. Each command takes 20 bytes: a 4-byte id and a 16-byte
    // rectangle.
    const auto write = [](Side& s, int first, int count) {
        for (int k = first; k < first + count; ++k)
        {
            CmdRect c{RectInt{k, k + 1, k + 2, k + 3}};
            if (s.whole)
            {
                s.writer.Command<kGfxCmdSetViewport>(c);
                continue;
            }
            s.writer.Id(kGfxCmdSetViewport);
            c.Transfer(s.writer);
        }
    };
    const auto read = [](Side& s, int first, int count) {
        for (int k = first; k < first + count; ++k)
        {
            uint32_t id = 0;
            CmdRect c;
            if (s.whole)
            {
                id = s.reader.Id();
                s.reader.Read<kGfxCmdSetViewport>(c);
            }
            else
            {
                // The items side reads its id as a plain word, so it depends on nothing that Id or
                // Read keep between calls.
                s.reader.U32(id);
                c.Transfer(s.reader);
            }
            EXPECT_EQ(id, kGfxCmdSetViewport) << "command " << k;
            EXPECT_EQ(c.rect, (RectInt{k, k + 1, k + 2, k + 3})) << "command " << k;
        }
    };
    // A second stream with content of its own, for the step that switches the reader away and
    // back. Its rectangles differ from those of the main ring, so a reader left on the wrong
    // stream is noticed.
    ProducerConsumerBuffer other;
    ASSERT_TRUE(other.Create(ProducerConsumerBuffer::kModeRing, 256));
    GfxCommandWriter otherWriter(other);
    CmdRect elsewhere{RectInt{90, 91, 92, 93}};
    otherWriter.Command<kGfxCmdSetViewport>(elsewhere);
    otherWriter.Command<kGfxCmdSetViewport>(elsewhere);
    otherWriter.Publish();

    struct Step
    {
        const char* name;
        std::function<void(Side&)> run;
    };
    // The steps share each side's ring and continue where the previous one stopped, so their order
    // and the command numbers matter. The first ends at 5 * 20 + 12 + 2 * 20 = 152, the second at
    // 208 once its streamed data and command are in.
    const Step steps[] = {
        {"commands, bulk bytes by the writer's items, commands",
         [&](Side& s) {
             write(s, 0, 5);
             s.writer.Bytes(pattern, 12);
             write(s, 5, 2);
         }},
        {"streamed data on the stream itself, a command, publish",
         [&](Side& s) {
             // Pieces of 16 split the 24 bytes in two: 4 + 16 + 4 + 8 + 4 = 36 bytes in the
             // stream. The reading step must pass the same size, alignment and piece size.
             ASSERT_TRUE(s.writer.Stream().WriteStreamingData(pattern, 24, 4, 16));
             write(s, 7, 1);
             s.writer.Publish();
         }},
        {"read back with bulk bytes by items and streamed data on the stream",
         [&](Side& s) {
             read(s, 0, 5);
             // Bytes hands back a pointer instead of filling a buffer, so the comparison comes
             // before the reader's Publish, after which the writer may reuse the space.
             const void* bytes = nullptr;
             s.reader.Bytes(bytes, 12);
             ASSERT_NE(bytes, nullptr);
             EXPECT_EQ(std::memcmp(bytes, pattern, 12), 0);
             read(s, 5, 2);
             uint8_t streamed[24] = {};
             ASSERT_TRUE(s.reader.Stream().ReadStreamingData(streamed, 24, 4, 16));
             EXPECT_EQ(std::memcmp(streamed, pattern, 24), 0);
             read(s, 7, 1);
             s.reader.Publish();
         }},
        {"commands past the end: the last moves to the next lap",
         [&](Side& s) {
             // Starting at 208, two commands end at 248. The third puts its id at 248-252, its
             // 16-byte rectangle does not fit before 256, and so the rectangle goes to 0-16.
             write(s, 8, 3);
             s.writer.Publish();
         }},
        {"the reader on another stream between commands",
         [&](Side& s) {
             read(s, 8, 1);
             s.reader.SetStream(other);
             if (s.whole)
             {
                 // Stops in the middle of a command on purpose: the position reached in the other
                 // stream must not come along when the reader returns to its ring.
                 EXPECT_EQ(s.reader.Id(), kGfxCmdSetViewport);
             }
             s.reader.SetStream(s.ring);
             read(s, 9, 2);
             s.reader.Publish();
         }},
        {"a reset, then commands from the start",
         [&](Side& s) {
             // Detached before the positions go back to 0, so that the reader takes up the new
             // position instead of the one it had reached.
             s.reader.Detach();
             s.writer.Stream().ResetPositions();
             write(s, 20, 2);
             s.writer.Publish();
             read(s, 20, 2);
         }},
        {"a stream made anew and smaller after a publish at the start of a larger one",
         [&](Side& s) {
             s.Make(ProducerConsumerBuffer::kModeRing, 4096);
             // Any room still counted from the 4096-byte ring would let the writer run past the
             // 64-byte buffer that replaces it. Three commands fill 60 bytes of that one, and the
             // fourth has to grow it.
             s.writer.Publish();
             s.Make(ProducerConsumerBuffer::kModeGrowable, 64);
             write(s, 30, 4); // the fourth grows the stream
             s.writer.Publish();
             read(s, 30, 4);
         }},
    };
    Side whole(true), items(false);
    for (const Step& step : steps)
    {
        // A failed ASSERT inside a step leaves only that lambda, so the comparisons below still
        // run and name the step.
        step.run(whole);
        step.run(items);
        ASSERT_EQ(whole.writer.Offset(), items.writer.Offset()) << step.name;
        ASSERT_EQ(whole.ring.GetWriterBase(), items.ring.GetWriterBase()) << step.name;
        ASSERT_EQ(whole.reader.Offset(), items.reader.Offset()) << step.name;
        ASSERT_EQ(whole.ring.GetCapacity(), items.ring.GetCapacity()) << step.name;
        // What was written: a ring's every byte, a growable stream's filled part.
        const uint32_t size = whole.ring.GetMode() == ProducerConsumerBuffer::kModeGrowable ? whole.writer.Offset() : whole.ring.GetSize();
        EXPECT_EQ(std::memcmp(whole.ring.GetData(), items.ring.GetData(), size), 0) << step.name;
    }
}

// With room for hundreds of commands before a publish, commands move only the sides' own cursors and
// the stream's offsets lag behind. Each use of the stream between commands (an item call, a publish,
// streamed data on the stream a side handed out, the reader on another stream, a reset) must find
// the position the commands reached: a ring driven by Command and Read against one driven by items.
TEST(GfxCommandStreamRing, CursorsAheadOfTheStreamHandTheirPositionToEachUseOfIt)
{
    constexpr uint32_t kRingSize = 65536; // a publish every 8 KiB: about 400 commands
    struct Side
    {
        explicit Side(bool whole) : whole(whole)
        {
            // EXPECT and not ASSERT, since a constructor cannot hold the return statement that
            // ASSERT expands to.
            EXPECT_TRUE(ring.Create(ProducerConsumerBuffer::kModeRing, kRingSize));
            // The whole ring is compared after each step, so bytes that no command touches need
            // the same value on both sides.
            std::memset(ring.GetData(), 0, kRingSize);
        }
        const bool whole;
        ProducerConsumerBuffer ring;
        GfxCommandWriter writer{ring};
        GfxCommandReader reader{ring};
    };
    const uint8_t pattern[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const auto write = [](Side& s, int first, int count) {
        for (int k = first; k < first + count; ++k)
        {
            CmdRect c{RectInt{k, -k, 2 * k, 7}};
            if (s.whole)
            {
                s.writer.Command<kGfxCmdSetScissorRect>(c);
                continue;
            }
            s.writer.Id(kGfxCmdSetScissorRect);
            c.Transfer(s.writer);
        }
    };
    const auto read = [](Side& s, int first, int count) {
        for (int k = first; k < first + count; ++k)
        {
            uint32_t id = 0;
            CmdRect c;
            if (s.whole)
            {
                id = s.reader.Id();
                s.reader.Read<kGfxCmdSetScissorRect>(c);
            }
            else
            {
                s.reader.U32(id);
                c.Transfer(s.reader);
            }
            // ASSERT ends this read at the first mismatch. Once a position has slipped, the
            // commands after it would fail too, up to a hundred at a time.
            ASSERT_EQ(id, kGfxCmdSetScissorRect) << "command " << k;
            ASSERT_EQ(c.rect, (RectInt{k, -k, 2 * k, 7})) << "command " << k;
        }
    };
    ProducerConsumerBuffer other;
    ASSERT_TRUE(other.Create(ProducerConsumerBuffer::kModeRing, 256));
    GfxCommandWriter otherWriter(other);
    CmdRect elsewhere{RectInt{90, 91, 92, 93}};
    otherWriter.Command<kGfxCmdSetViewport>(elsewhere);
    otherWriter.Publish();

    struct Step
    {
        const char* name;
        std::function<void(Side&)> run;
    };
    // The longest run without a publish is the first two steps, 300 commands with 48 bytes of
    // other data, or 6,048 bytes. That stays below the 8 KiB interval, so the cursors really are
    // ahead of the stream when each step interferes. The ring's end is not reached; the 256-byte
    // ring above covers wrapping.
    const Step steps[] = {
        {"commands, bytes by the writer's items, commands",
         [&](Side& s) {
             write(s, 0, 100);
             s.writer.Bytes(pattern, 12);
             write(s, 100, 100);
         }},
        {"streamed data on the stream the writer handed out, commands, publish",
         [&](Side& s) {
             ASSERT_TRUE(s.writer.Stream().WriteStreamingData(pattern, 24, 4, 16));
             write(s, 200, 100);
             s.writer.Publish();
         }},
        {"read back, with bytes by items and streamed data on the stream the reader handed out",
         [&](Side& s) {
             read(s, 0, 100);
             const void* bytes = nullptr;
             s.reader.Bytes(bytes, 12);
             ASSERT_NE(bytes, nullptr);
             EXPECT_EQ(std::memcmp(bytes, pattern, 12), 0);
             read(s, 100, 100);
             uint8_t streamed[24] = {};
             ASSERT_TRUE(s.reader.Stream().ReadStreamingData(streamed, 24, 4, 16));
             EXPECT_EQ(std::memcmp(streamed, pattern, 24), 0);
             read(s, 200, 100);
             s.reader.Publish();
         }},
        {"the reader on another stream half-way through",
         [&](Side& s) {
             write(s, 300, 100);
             s.writer.Publish();
             // Half of the published commands stay unread, so the reader has a position in the
             // middle of the data to come back to. The read after the switch must continue with
             // command 350.
             read(s, 300, 50);
             s.reader.SetStream(other);
             if (s.whole)
             {
                 EXPECT_EQ(s.reader.Id(), kGfxCmdSetViewport);
             }
             s.reader.SetStream(s.ring);
             read(s, 350, 50);
             s.reader.Publish();
         }},
        {"a reset under both sides, then commands from the start",
         [&](Side& s) {
             // These 50 commands are never published or read. The reset drops them, and the next
             // ones start again at 0, which is why reading resumes at 500.
             write(s, 400, 50);
             s.reader.Detach();
             s.writer.Stream().ResetPositions();
             write(s, 500, 100);
             s.writer.Publish();
             read(s, 500, 100);
             s.reader.Publish();
         }},
    };
    Side whole(true), items(false);
    for (const Step& step : steps)
    {
        step.run(whole);
        step.run(items);
        ASSERT_EQ(whole.writer.Offset(), items.writer.Offset()) << step.name;
        ASSERT_EQ(whole.reader.Offset(), items.reader.Offset()) << step.name;
        ASSERT_EQ(whole.ring.GetWriterBase(), items.ring.GetWriterBase()) << step.name;
        EXPECT_EQ(std::memcmp(whole.ring.GetData(), items.ring.GetData(), kRingSize), 0) << step.name;
        // Handed out, each stream holds the positions the cursors reached.
        EXPECT_EQ(whole.writer.Stream().GetWriterOffset(), items.ring.GetWriterOffset()) << step.name;
        EXPECT_EQ(whole.reader.Stream().GetReaderOffset(), items.ring.GetReaderOffset()) << step.name;
    }
}

// A large frame in a growable stream: the buffer moves with every growth (a growth step at a time),
// and the commands written whole across those moves read back in order with their values.
TEST(GfxCommandStreamItems, ALargeFrameReadsBackAcrossEveryGrowthOfItsStream)
{
    constexpr int kCommands = 60000; // viewports and world matrices alternating: about 2.6 MB
    constexpr uint32_t kGrowthStep = ProducerConsumerBuffer::kDefaultGrowthStep;
    GrowableStream s;
    // Collects the distinct addresses the storage has had. They are kept as values only, because
    // an address from before a growth may no longer be valid.
    std::set<const uint8_t*> places;
    uint32_t expectedEnd = 0;
    for (int k = 0; k < kCommands; ++k)
    {
        if (k % 2 == 0)
        {
            CmdRect c{RectInt{k, 1, 2, -k}};
            s.writer.Command<kGfxCmdSetViewport>(c);
            // Neither payload needs more than 4-byte alignment, so no words are skipped and the
            // end is the plain sum: 30,000 commands of each kind.
            expectedEnd += 4 + sizeof(CmdRect);
        }
        else
        {
            CmdMatrix m{Matrix4x4f::identity};
            // A float holds each integer up to 2^24 exactly, so the command number survives the
            // conversion and can be compared for equality.
            m.matrix[12] = static_cast<float>(k);
            s.writer.Command<kGfxCmdSetWorldMatrix>(m);
            expectedEnd += 4 + sizeof(CmdMatrix);
        }
        places.insert(s.buffer.GetData());
    }
    s.writer.Publish();
    EXPECT_EQ(s.writer.Offset(), expectedEnd);
    EXPECT_EQ(s.buffer.GetSize(), expectedEnd);
    // Together the three checks pin the capacity to the smallest multiple of the growth step that
    // holds the data: at least the end, and less than one step beyond it.
    EXPECT_EQ(s.buffer.GetCapacity() % kGrowthStep, 0u);
    EXPECT_GE(s.buffer.GetCapacity(), expectedEnd);
    EXPECT_LT(s.buffer.GetCapacity(), expectedEnd + kGrowthStep);
    EXPECT_GT(places.size(), 1u) << "the buffer moved while it grew";

    // Created after the last write, when the storage no longer moves.
    GfxCommandReader reader(s.buffer);
    for (int k = 0; k < kCommands; ++k)
    {
        const uint32_t id = reader.Id();
        if (k % 2 == 0)
        {
            ASSERT_EQ(id, kGfxCmdSetViewport) << "command " << k;
            CmdRect c;
            reader.Read<kGfxCmdSetViewport>(c);
            ASSERT_EQ(c.rect, (RectInt{k, 1, 2, -k})) << "command " << k;
        }
        else
        {
            ASSERT_EQ(id, kGfxCmdSetWorldMatrix) << "command " << k;
            CmdMatrix m;
            reader.Read<kGfxCmdSetWorldMatrix>(m);
            ASSERT_EQ(m.matrix[12], static_cast<float>(k)) << "command " << k;
            // An element from the untouched part of the identity matrix, to show that more than
            // the marked element arrived.
            ASSERT_EQ(m.matrix[0], 1.0f) << "command " << k;
        }
    }
    EXPECT_EQ(reader.Offset(), expectedEnd);
}
