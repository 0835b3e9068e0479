// Arbitrary bytes read as a stored Animation component through the three binary readers, then written
// and read back. The first byte picks the reader: 0 plain, 1 swapping, 2 and 3 the type-tree reader
// (3 swapped).
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"

namespace
{
// The tree is built once from a default component and then serves each input that selects the
// type-tree reader. An input is read into one component, written in the plain form and read into a
// second one, with no comparison of the two: a crash in any of these steps is the finding.
TypeTree* g_Tree = nullptr;

dynamic_array<uint8_t> Write(Animation& animation)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    animation.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    Animation animation(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    g_Tree = new TypeTree(MemoryLabel::TypeTree);
    GenerateTypeTree(animation, *g_Tree, 0);
    if (const char* folder = FuzzSeedFolder())
    {
        // These values are set after the tree is built and only for the seeds, so that the stored
        // list of clips has an entry to mutate.
        animation.GetClips().push_back(PPtr<AnimationClip>(0));
        animation.SetWrapMode(2);
        animation.SetCullingType(1);
        const dynamic_array<uint8_t> bytes = Write(animation);
        WriteFuzzSeedWithMode(folder, "animation-plain", 0, bytes.data(), bytes.size());
        WriteFuzzSeedWithMode(folder, "animation-converting", 2, bytes.data(), bytes.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    // The mode byte is dropped here. An input of one byte gives an empty array, which still goes
    // through the reader and the write back.
    bytes.assign(data + 1, data + size);
    Animation animation(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadByMode(animation, mode, *g_Tree, bytes);
    const dynamic_array<uint8_t> written = Write(animation);
    Animation back(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadStream<StreamReader>(back, written);
    return 0;
}
