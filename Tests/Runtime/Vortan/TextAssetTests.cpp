/*
 * Writes a TextAsset to memory, reads it into a second one, and checks both the contents and the
 * byte layout at the end of the data.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/TextAsset.h"

TEST(TextAsset, BytesSurviveARoundTripWithPadding)
{
    TextAsset* asset = NewObject<TextAsset>();
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after "ab".
    const std::string bytes("ab\0cd", 5);
    asset->SetScriptText(core::string(bytes.data(), bytes.size()));
    asset->SetStoredPathName("Assets/notes.txt");

    dynamic_array<uint8_t> stored(MemoryLabel::Test);
    MemoryCacheWriter sink(stored);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    asset->VirtualTransfer(writer);
    // Writing has to be completed before the buffer is used, since the writer is cached.
    ASSERT_TRUE(writer.GetCachedWriter().CompleteWriting());

    TextAsset* loaded = NewObject<TextAsset>();
    MemoryCacheReader source(stored);
    StreamReader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, stored.size());
    loaded->VirtualTransfer(reader);
    EXPECT_EQ(std::string(loaded->GetScriptText().data(), loaded->GetScriptText().size()), bytes);
    EXPECT_EQ(loaded->GetStoredPathName(), "Assets/notes.txt");
    EXPECT_EQ(loaded->GetPathName(), "") << "the stored path is never handed out";

    // After the base's name: 4 + 5 bytes of "m_Script", 3 of padding, then "m_PathName"'s length.
    const size_t tail = 4 + 5 + 3 + 4 + 16;
    // The block is 32 bytes long and is located from the end, so the size of the base class's part
    // does not matter. The script's 5 bytes are padded to 8, and "Assets/notes.txt" has 16
    // characters.
    ASSERT_GE(stored.size(), tail);
    const uint8_t* script = stored.data() + stored.size() - tail;
    // These look at the low byte of each little-endian length, and at the first padding byte,
    // which must be zero.
    EXPECT_EQ(script[0], 5);
    EXPECT_EQ(script[4 + 5], 0);
    EXPECT_EQ(script[4 + 5 + 3], 16);

    DestroyAndFreeObject(asset);
    DestroyAndFreeObject(loaded);
}
