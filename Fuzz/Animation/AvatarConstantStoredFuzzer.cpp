// Arbitrary bytes read as a stored avatar constant through the three binary readers on a chained
// allocator; a constant that passes validation is then evaluated (global poses, index maps) and
// written back. The first byte picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: edit the valid stored template instead: the rest of the input is (16-bit position, byte) edits;
//   bit 3: the type-tree reader sees the tree of an older version (1 or 2 by bit 4) with the first
//          field under its former name.
//   bit 5: read the Avatar asset instead (its own stored template and tree): then CheckConsistency,
//          IsHuman and, for a constant it accepts, the frame steps of an animator without transforms.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Fuzz/Common/FuzzTemplateEdits.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/AvatarFrameSteps.h"
#include "Runtime/Animation/gaitmor/AvatarValueTransfers.h"
#include "Runtime/Objects/ObjectLifetime.h"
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

// Stops the run as soon as a single request is larger than the input can justify, which turns a
// trusted count into a crash the fuzzer reports. Requests are checked one by one, not summed.
// Deallocate does nothing, so records stay in the chain for as long as this allocator exists, and
// it has to outlive the constant that points into it.
class BoundedAllocator final : public memory::Allocator
{
public:
    // For 100 input bytes the limit is 2 * 100 + 4096 = 4296 bytes per request.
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

// Gives a bare constant the root object that the readers, the writer and the tree builder expect.
// All of them go through this one Transfer, so the field name and the order stay the same on each
// path. It borrows both pointers and frees neither.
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
TypeTree* g_AssetTree = nullptr;
std::vector<uint8_t> g_AssetTemplate;
constexpr uint8_t kAssetMode = 32;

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

// The reader type and the options have to agree: the swapping reader is passed
// kTransferSwapEndianess, the plain one 0. InitRead limits the reader to the bytes of the array
// and has to come before the transfer.
template <class Reader>
void ReadStream(Root& root, const dynamic_array<uint8_t>& bytes, TransferOptions options)
{
    MemoryCacheReader source(bytes);
    Reader reader(options, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    root.Transfer(reader);
    reader.GetCachedReader().End();
}

// The tree comes from running the normal transfer over a default constant, with the base node
// opened and closed by hand because Root only transfers its child. Version 0 means the current
// layout, left as built.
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
        // Done after EndTransfer, when the nodes exist. Only the version and the name of the first
        // child change; the layout below stays the current one, so the current template can be
        // read with these trees as well.
        const TypeTreeIterator avatar = tree->Root().FindChild("m_Avatar");
        tree->GetMutableNode(avatar).m_Version = int16_t(version);
        tree->SetName(avatar.FirstChild(), "m_Skeleton");
    }
    return tree;
}

// Three avatar nodes in a chain with a two-node human on nodes 0 and 2, root motion on node 1.
AvatarConstant* MakeTemplateConstant(memory::Allocator& allocator)
{
    // Placed in the caller's allocator and never deleted, so the constant and all its records are
    // valid only while that allocator lives.
    AvatarConstant* constant = new (allocator.Allocate(sizeof(AvatarConstant), 16)) AvatarConstant();
    Skeleton* avatar = CreateSkeleton(3, 1, allocator);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The parents become -1, 0 and 1, so each parent comes before its child; the ids become
        // 40, 41 and 42.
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
    // The index map has one entry per human node and the reverse map one per avatar node, hence 2
    // and 3, and the counts stored below must match. Ids 40 and 42 pair human node 0 with avatar
    // node 0 and human node 1 with avatar node 2; avatar node 1 has no human partner. The inner
    // call fills the index map before the reverse map is built from it.
    int32_t* index = static_cast<int32_t*>(allocator.Allocate(2 * sizeof(int32_t), 4));
    int32_t* reverse = static_cast<int32_t*>(allocator.Allocate(3 * sizeof(int32_t), 4));
    BuildReverseIndexMap(reverse, BuildSkeletonIndexMap(index, *humanSkeleton, *avatar), *humanSkeleton, *avatar);
    constant->m_HumanSkeletonIndexCount = 2;
    constant->m_HumanSkeletonIndexArray.Set(index);
    constant->m_HumanSkeletonReverseIndexCount = 3;
    constant->m_HumanSkeletonReverseIndexArray.Set(reverse);
    constant->m_RootMotionBoneIndex = 1;
    return constant;
}

std::vector<uint8_t> MakeTemplate()
{
    memory::ChainedAllocator allocator(4096);
    Root root{MakeTemplateConstant(allocator), &allocator};
    const dynamic_array<uint8_t> bytes = Write(root);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// One frame of an animator that has this avatar and no transform hierarchy: every step, then the
// values onto the skeleton pose and its global affine pose.
void RunFrameSteps(const AvatarConstant& constant)
{
    memory::ChainedAllocator allocator(4096);
    AvatarStepInput* input = CreateAvatarStepInput(allocator);
    AvatarMemory* memory = CreateAvatarMemory(constant, allocator);
    AvatarScratch* scratch = CreateAvatarScratch(constant, allocator);
    AvatarEvalOutput* output = CreateAvatarEvalOutput(constant, false, allocator);
    ValueArrayConstant* values = CreateUniformValueArrayConstant(kPositionType, 1, allocator);
    // The order of the tests matters: output and values are dereferenced in the last call only
    // after both are known not to be null.
    if (input == nullptr || memory == nullptr || scratch == nullptr || output == nullptr || values == nullptr ||
        !CreateAvatarOutputValues(*output, true, *values, allocator))
        return;
    constexpr float kFrame = 1.0f / 30.0f;
    input->deltaTime = output->motionOutput->deltaTime = kFrame;
    input->stabilizeFeet = input->ikPassRequested = 1;
    output->motionOutput->velocity = math::float4{1, 0, 0, 0};
    output->motionOutput->leftFootDeltaX.t = math::float3{0.1f, 0, 0, 0};
    // Two frames, because the first runs with the first-evaluation state and ClearFirstEval ends
    // it; the second then works on the memory the first one left. The steps hand their results on
    // through memory, scratch and output, so their order is part of what is run.
    for (int frame = 0; frame < 2; ++frame)
    {
        EvaluateFeetPivot(constant, *input, *memory, *scratch, *output);
        ApplyRootMotion(constant, *input, *output, *memory);
        RetargetHumanPose(constant, *input, *output, *memory, *scratch, frame == 0);
        SolveAvatarIK(constant, *input, *output, *memory, *scratch, true);
        FinishHumanSkeleton(constant, *input, *output, *memory, *scratch);
        ClearFirstEval(*memory, kFrame);
    }
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const SkeletonPose* reference = constant.m_DefaultPose.Get();
    if (skeleton != nullptr && reference != nullptr && output->skeletonPose != nullptr && output->affinePose != nullptr)
    {
        // One entry per skeleton node. Only the last node is bound, to index 0, the single
        // position made above; a skeleton without nodes has no last entry, hence the test.
        std::vector<BoneValueIndices> bindings(skeleton->m_NodeCount);
        if (!bindings.empty())
            bindings.back().position = 0;
        ValuesToSkeletonPose(*skeleton, *reference, *output->values, bindings.data(), *output->skeletonPose,
                             constant.m_HumanSkeletonReverseIndexArray.Get(), 1);
        AffinePose* global = CreateAffinePose(skeleton->m_NodeCount, allocator);
        // The global pose is computed from the affine pose, so this conversion has to come first.
        SkeletonPoseToAffine(*output->skeletonPose, *output->affinePose);
        if (global != nullptr)
            ComputeGlobalAffinePose(*skeleton, *output->affinePose, *global);
    }
}

// This path uses the asset's own allocator, not BoundedAllocator, so the request limit does not
// apply. The constant belongs to the avatar, which is therefore destroyed only after the frame
// steps.
void ReadAsset(uint8_t mode, const dynamic_array<uint8_t>& bytes)
{
    Avatar* avatar = NewObject<Avatar>();
    FuzzReadByMode(*avatar, mode, *g_AssetTree, bytes);
    avatar->CheckConsistency();
    avatar->IsHuman();
    if (const AvatarConstant* constant = avatar->GetAvatarConstant())
        RunFrameSteps(*constant);
    DestroyAndFreeObject(avatar);
}

void Evaluate(const AvatarConstant& constant, memory::Allocator& allocator)
{
    // Rejection is a normal outcome for arbitrary bytes. The calls below rely on node counts and
    // indices, so nothing is evaluated before this check.
    if (!ValidateAvatarConstant(constant))
        return;
    if (const Skeleton* avatar = constant.m_AvatarSkeleton.Get())
    {
        // Both callers pass a BoundedAllocator, so the size of this pose is held to the input
        // limit as well.
        SkeletonPose* global = CreateSkeletonPose(*avatar, allocator);
        if (global != nullptr && !constant.m_AvatarSkeletonPose.IsNull())
            ComputeGlobalPose(*avatar, *constant.m_AvatarSkeletonPose, *global);
        const human::Human* human = constant.m_Human.Get();
        const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
        if (humanSkeleton != nullptr)
        {
            // The maps are built anew instead of using the stored ones, each sized by the skeleton
            // whose nodes index it.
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
    // Has to run before the first input, since the type-tree read takes its renames from the
    // global table.
    RegisterAvatarConstantFieldRenames();
    g_Template = MakeTemplate();
    g_Trees[0] = MakeTree(0);
    g_Trees[1] = MakeTree(1);
    g_Trees[2] = MakeTree(2);
    Avatar* asset = NewObject<Avatar>();
    // The constant is built in the asset's own allocator so that it lives as long as the asset.
    // The stored form and the tree are both taken before the asset is destroyed.
    asset->SetAvatarConstant(MakeTemplateConstant(asset->GetAllocator()), 1024);
    asset->GetTOS()[40] = "";
    asset->GetTOS()[42] = "Hips/Spine";
    const dynamic_array<uint8_t> assetBytes = FuzzWriteStoredForm(*asset);
    g_AssetTemplate.assign(assetBytes.begin(), assetBytes.end());
    g_AssetTree = new TypeTree(MemoryLabel::TypeTree);
    FuzzBuildTypeTree(*asset, *g_AssetTree);
    DestroyAndFreeObject(asset);
    if (const char* folder = FuzzSeedFolder())
    {
        WriteFuzzSeedWithMode(folder, "asset-plain", kAssetMode, g_AssetTemplate.data(), g_AssetTemplate.size());
        WriteFuzzSeedWithMode(folder, "asset-converting", kAssetMode | 2, g_AssetTemplate.data(), g_AssetTemplate.size());
        WriteFuzzSeedWithMode(folder, "asset-edit-plain", kAssetMode | 4, "", 0);
        WriteFuzzSeedWithMode(folder, "asset-edit-converting", kAssetMode | 6, "", 0);
        WriteFuzzSeedWithMode(folder, "avatar-plain", 0, g_Template.data(), g_Template.size());
        WriteFuzzSeedWithMode(folder, "avatar-converting", 2, g_Template.data(), g_Template.size());
        // Mode 10 selects the version 1 tree and mode 26 the version 2 tree, both over the same
        // current template bytes.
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
    // Taken before anything else is decoded, so bits 3 and 4 do not choose among g_Trees here.
    // Mode 38, for example, is 32 + 4 + 2: the asset template is edited and read with g_AssetTree.
    if ((mode & kAssetMode) != 0)
    {
        FuzzInputBytes(data, size, (mode & 4) != 0, g_AssetTemplate, bytes);
        ReadAsset(mode, bytes);
        return 0;
    }
    FuzzInputBytes(data, size, (mode & 4) != 0, g_Template, bytes);

    // The limit follows the bytes that are really read, not the raw input: an edit input of a
    // single byte still yields a whole template.
    BoundedAllocator allocator(bytes.size());
    AvatarConstant constant;
    Root root{&constant, &allocator};
    switch (mode & 3)
    {
    case 0: ReadStream<StreamReader>(root, bytes, 0); break;
    case 1: ReadStream<SwappingStreamReader>(root, bytes, kTransferSwapEndianess); break;
    default:
    {
        // Mode 26 is 16 + 8 + 2: bit 3 asks for an older tree and bit 4 makes it g_Trees[2]. With
        // bit 3 clear, bit 4 has no effect.
        const TypeTree& tree = *g_Trees[(mode & 8) == 0 ? 0 : ((mode & 16) == 0 ? 1 : 2)];
        MemoryCacheReader source(bytes);
        ConvertingBinaryReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), (mode & 1) != 0 ? kTransferSwapEndianess : 0, MemoryLabel::Test);
        // Must be set before TransferRoot: the older trees name the first field m_Skeleton, and
        // the table is what links that name to the current field.
        reader.SetFieldRenameTable(GetGlobalFieldRenameTable());
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(root, "Avatar");
        reader.GetCachedReader().End();
        break;
    }
    }
    Evaluate(constant, allocator);
    // Evaluate checks the constant for itself but does not report the result, and RunFrameSteps
    // has no check of its own, so validation is repeated here.
    if (ValidateAvatarConstant(constant))
        RunFrameSteps(constant);
    // Write back and read again: the writer completes the blob, the reader must take it whole.
    const dynamic_array<uint8_t> written = Write(root);
    // A new limit taken from the written size, since the written form can differ in length from
    // the input.
    BoundedAllocator againAllocator(written.size());
    AvatarConstant again;
    Root againRoot{&again, &againAllocator};
    ReadStream<StreamReader>(againRoot, written, 0);
    Evaluate(again, againAllocator);
    return 0;
}
