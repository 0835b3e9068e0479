// Arbitrary bytes read as a stored avatar constant through the three binary readers on a chained
// allocator; a constant that passes validation is then evaluated (global poses, index maps) and
// written back. The first byte picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: edit the valid stored template instead: the rest of the input is (16-bit position, byte) edits;
//   bit 3: the type-tree reader sees the tree of an older version (1 or 2 by bit 4) with the first
//          field under its former name.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzTemplateEdits.h"
#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

using namespace gaitmor;

namespace
{
// Larger requests than this many bytes per input byte (plus a fixed allowance for the default
// records) mean a stored count was trusted beyond the data.
constexpr size_t kBytesPerInputByte = 2;
constexpr size_t kFixedAllowance = 4096;

class BoundedAllocator final : public memory::Allocator
{
public:
    explicit BoundedAllocator(size_t inputSize) : m_Limit(kBytesPerInputByte * inputSize + kFixedAllowance) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        if (size > m_Limit)
            std::abort();
        return m_Chain.Allocate(size, alignment);
    }
    void Deallocate(void*) override {}

private:
    size_t m_Limit;
    memory::ChainedAllocator m_Chain{4096};
};

struct Root
{
    AvatarConstant* constant;
    memory::Allocator* allocator;
    static const char* GetTypeString() { return "Avatar"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferAvatarConstant(transfer, *constant, "m_Avatar", *allocator);
    }
};

TypeTree* g_Trees[3] = {}; // current, version 1, version 2
std::vector<uint8_t> g_Template;

dynamic_array<uint8_t> Write(Root& root)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    root.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

template <class Reader>
void ReadStream(Root& root, const dynamic_array<uint8_t>& bytes, TransferOptions options)
{
    MemoryCacheReader source(bytes);
    Reader reader(options, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    root.Transfer(reader);
    reader.GetCachedReader().End();
}

TypeTree* MakeTree(int version)
{
    memory::ChainedAllocator scratch(4096);
    AvatarConstant sample;
    Root root{&sample, &scratch};
    TypeTree* tree = new TypeTree(MemoryLabel::TypeTree);
    TypeTreeBuilder builder(0, *tree, &root, int32_t(sizeof(root)));
    builder.BeginTransfer("Base", "Avatar", &root, kNoTransferMetaFlags);
    root.Transfer(builder);
    builder.EndTransfer();
    if (version != 0)
    {
        const TypeTreeIterator avatar = tree->Root().FindChild("m_Avatar");
        tree->GetMutableNode(avatar).m_Version = int16_t(version);
        tree->SetName(avatar.FirstChild(), "m_Skeleton");
    }
    return tree;
}

// Three avatar nodes in a chain with a two-node human on nodes 0 and 2, root motion on node 1.
std::vector<uint8_t> MakeTemplate()
{
    memory::ChainedAllocator allocator(4096);
    AvatarConstant* constant = new (allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
    Skeleton* avatar = CreateSkeleton(3, 1, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        avatar->m_Node[i].m_ParentId = int32_t(i) - 1;
        avatar->m_ID[i] = 40 + i;
    }
    avatar->m_Node[2].m_AxesId = 0;
    constant->m_AvatarSkeleton.Set(avatar);
    constant->m_AvatarSkeletonPose.Set(CreateSkeletonPose(*avatar, allocator));
    constant->m_DefaultPose.Set(CreateSkeletonPose(*avatar, allocator));
    constant->m_AvatarSkeletonPose->m_X[1].t.y = 1.0f;
    human::Human* human = new (allocator.Allocate(sizeof(human::Human), 16)) human::Human();
    Skeleton* humanSkeleton = CreateSkeleton(2, 0, allocator);
    humanSkeleton->m_Node[1].m_ParentId = 0;
    humanSkeleton->m_ID[0] = 40;
    humanSkeleton->m_ID[1] = 42;
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*humanSkeleton, allocator));
    human->m_HumanBoneIndex[0] = 0;
    human->m_HumanBoneIndex[1] = 1;
    constant->m_Human.Set(human);
    int32_t* index = static_cast<int32_t*>(allocator.Allocate(2 * sizeof(int32_t), 4));
    int32_t* reverse = static_cast<int32_t*>(allocator.Allocate(3 * sizeof(int32_t), 4));
    BuildReverseIndexMap(reverse, BuildSkeletonIndexMap(index, *humanSkeleton, *avatar), *humanSkeleton, *avatar);
    constant->m_HumanSkeletonIndexCount = 2;
    constant->m_HumanSkeletonIndexArray.Set(index);
    constant->m_HumanSkeletonReverseIndexCount = 3;
    constant->m_HumanSkeletonReverseIndexArray.Set(reverse);
    constant->m_RootMotionBoneIndex = 1;
    Root root{constant, &allocator};
    const dynamic_array<uint8_t> bytes = Write(root);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void Evaluate(const AvatarConstant& constant, memory::Allocator& allocator)
{
    if (!ValidateAvatarConstant(constant))
        return;
    if (const Skeleton* avatar = constant.m_AvatarSkeleton.Get())
    {
        SkeletonPose* global = CreateSkeletonPose(*avatar, allocator);
        if (global != nullptr && !constant.m_AvatarSkeletonPose.IsNull())
            ComputeGlobalPose(*avatar, *constant.m_AvatarSkeletonPose, *global);
        const human::Human* human = constant.m_Human.Get();
        const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
        if (humanSkeleton != nullptr)
        {
            std::vector<int32_t> map(humanSkeleton->m_NodeCount), reverse(avatar->m_NodeCount);
            BuildSkeletonIndexMap(map.data(), *humanSkeleton, *avatar);
            BuildReverseIndexMap(reverse.data(), map.data(), *humanSkeleton, *avatar);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    RegisterAvatarConstantFieldRenames();
    g_Template = MakeTemplate();
    g_Trees[0] = MakeTree(0);
    g_Trees[1] = MakeTree(1);
    g_Trees[2] = MakeTree(2);
    if (const char* folder = FuzzSeedFolder())
    {
        WriteFuzzSeedWithMode(folder, "avatar-plain", 0, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "avatar-converting", 2, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "avatar-converting-version1", 2 | 8, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "avatar-converting-version2", 2 | 8 | 16, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "edit-plain", 4, "", 0);
        WriteFuzzSeedWithMode(folder, "edit-swapped", 5, "", 0);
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
    FuzzInputBytes(data, size, (mode & 4) != 0, g_Template, bytes);

    BoundedAllocator allocator(bytes.size());
    AvatarConstant constant;
    Root root{&constant, &allocator};
    switch (mode & 3)
    {
    case 0: ReadStream<StreamReader>(root, bytes, 0); break;
    case 1: ReadStream<SwappingStreamReader>(root, bytes, kTransferSwapEndianess); break;
    default:
    {
        const TypeTree& tree = *g_Trees[(mode & 8) == 0 ? 0 : ((mode & 16) == 0 ? 1 : 2)];
        MemoryCacheReader source(bytes);
        ConvertingBinaryReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), (mode & 1) != 0 ? kTransferSwapEndianess : 0, MemoryLabel::Test);
        reader.SetFieldRenameTable(GetGlobalFieldRenameTable());
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(root, "Avatar");
        reader.GetCachedReader().End();
        break;
    }
    }
    Evaluate(constant, allocator);
    // Write back and read again: the writer completes the blob, the reader must take it whole.
    const dynamic_array<uint8_t> written = Write(root);
    BoundedAllocator againAllocator(written.size());
    AvatarConstant again;
    Root againRoot{&again, &againAllocator};
    ReadStream<StreamReader>(againRoot, written, 0);
    Evaluate(again, againAllocator);
    return 0;
}
