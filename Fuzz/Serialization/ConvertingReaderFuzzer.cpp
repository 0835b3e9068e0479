// A record with every kind of field read through the converting reader from an arbitrary stored type
// tree and arbitrary data. The first byte picks the tree and the data:
//   bit 0: 0 = a tree in the stored blob form taken from the input (u16 length, then the tree);
//          1 = the record's own tree with node edits from the input (u8 count, then per edit u16
//              node, u8 field, i32 value);
//   bit 1: the data is in the other byte order;
//   bit 2: 0 = the rest of the input is the data; 1 = the record's own stored data with the rest of
//          the input XORed over it (so that the structure mostly holds).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzTypeTreeEdits.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// Arrays of elements that carry their own storage: the stream writer writes the count and each
// element padded to 4, the builder declares the same, the converting reader reads them by the tree.
template <class TransferFunction, class T>
void TransferVector(TransferFunction& transfer, std::vector<T>& data, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        transfer.WriteUInt32(static_cast<uint32_t>(data.size()));
        for (T& element : data)
        {
            transfer.Transfer(element, "data");
            transfer.Align();
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "vector", &data, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        T element{};
        transfer.Transfer(element, "data");
        transfer.Align();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else
    {
        transfer.Transfer(data, name);
    }
}

struct Direction
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct Leaf
{
    core::string label;
    dynamic_array<int> values{MemoryLabel::Test};
    float weight = 0.0f;

    static const char* GetTypeString() { return "FuzzLeaf"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Align();
        transfer.Transfer(values, "values");
        transfer.Transfer(weight, "weight");
    }
};

struct Branch
{
    Leaf first;
    std::vector<Leaf> leaves;
    Direction direction;

    static const char* GetTypeString() { return "FuzzBranch"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        TransferVector(transfer, leaves, "leaves");
        transfer.Transfer(direction, "direction");
    }
};

struct Record
{
    bool flag = false;
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f32 = 0.0f;
    double f64 = 0.0;
    core::string name;
    dynamic_array<uint8_t> bytes{MemoryLabel::Test};
    dynamic_array<Vector3f> points{MemoryLabel::Test};
    std::vector<core::string> names;
    std::vector<Branch> branches;
    Branch single;
    PPtr<Object> reference;
    StreamingInfo stream;
    std::vector<uint8_t> typeless;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(s8, "s8");
        transfer.Transfer(u8, "u8");
        transfer.Align();
        transfer.Transfer(s16, "s16");
        transfer.Transfer(u16, "u16");
        transfer.Transfer(s32, "s32");
        transfer.Transfer(u32, "u32");
        transfer.Transfer(s64, "s64");
        transfer.Transfer(u64, "u64");
        transfer.Transfer(f32, "f32");
        transfer.Transfer(f64, "f64");
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(bytes, "bytes");
        transfer.Align();
        transfer.Transfer(points, "points");
        TransferVector(transfer, names, "names");
        TransferVector(transfer, branches, "branches");
        transfer.Transfer(single, "single");
        transfer.Transfer(reference, "reference");
        transfer.Transfer(stream, "stream");
        uint32_t count = static_cast<uint32_t>(typeless.size());
        transfer.TransferTypeless(&count, "typeless");
        // The count is checked against the data before it comes back. Readers make room for the bytes
        // (read as a plain stream when stored in this layout).
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader> || std::is_same_v<TransferFunction, StreamReader> ||
                      std::is_same_v<TransferFunction, SwappingStreamReader>)
            typeless.assign(count, 0);
        transfer.TransferTypelessData(count, typeless.data());
    }
};

Record SampleRecord()
{
    Record record;
    record.flag = true;
    record.s8 = -3;
    record.u16 = 0xBEEF;
    record.s32 = -123456;
    record.u64 = 0x0102030405060708ull;
    record.f32 = 0.5f;
    record.name = "record";
    record.bytes.push_back(1);
    record.bytes.push_back(2);
    record.points.push_back(Vector3f(1, 2, 3));
    record.names = {"a", "bcd", ""};
    Branch branch;
    branch.first.label = "leaf";
    branch.first.values.push_back(7);
    branch.leaves.resize(2);
    branch.leaves[1].label = "second";
    record.branches = {branch, branch};
    record.single = branch;
    record.stream.path = "resource";
    record.typeless = {9, 8, 7, 6, 5};
    return record;
}

// Made once after the engine is up and kept for the process.
TypeTree* g_RecordTree = nullptr;
dynamic_array<uint8_t>* g_RecordBytes = nullptr;

void BuildRecordTreeAndData()
{
    g_RecordTree = new TypeTree(MemoryLabel::Test);
    g_RecordBytes = new dynamic_array<uint8_t>(MemoryLabel::Test);
    Record record = SampleRecord();
    TypeTreeBuilder builder(0, *g_RecordTree, &record, static_cast<int32_t>(sizeof(record)));
    builder.BeginTransfer("Base", "FuzzRecord", &record, kNoTransferMetaFlags);
    record.Transfer(builder);
    builder.EndTransfer();

    MemoryCacheWriter sink(*g_RecordBytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    record.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
}

uint16_t NodeNamed(const TypeTree& tree, const char* name)
{
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(TypeTreeIterator(&tree, i).Name(), name) == 0)
            return static_cast<uint16_t>(i);
    }
    std::abort();
}

void Append(std::vector<uint8_t>& seed, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    seed.insert(seed.end(), bytes, bytes + size);
}

// Mode 0 (and 2, the other byte order): the record's tree stored by the type-tree writer, then the
// stream writer's data. Mode 5: the record's own tree and data, with node edits that make the reader
// convert, rename and skip.
void WriteSeeds(const char* folder)
{
    for (const bool swapped : {false, true})
    {
        dynamic_array<uint8_t> stored(MemoryLabel::Test);
        WriteTypeTree(*g_RecordTree, stored, 17, swapped);
        std::vector<uint8_t> seed{static_cast<uint8_t>(swapped ? 2 : 0)};
        const uint16_t length = static_cast<uint16_t>(stored.size());
        Append(seed, &length, sizeof(length));
        Append(seed, stored.data(), stored.size());
        Append(seed, g_RecordBytes->data(), g_RecordBytes->size());
        WriteFuzzSeed(folder, swapped ? "stored-tree-swapped" : "stored-tree", seed.data(), seed.size());
    }

    struct Edit
    {
        const char* node;
        uint8_t field;        // as FuzzEditTypeTree reads it
        const char* takeFrom; // the node whose type or name is copied
    };
    struct EditSeed
    {
        const char* name;
        std::vector<Edit> edits;
    };
    const EditSeed editSeeds[] = {
        {"own-tree", {}},
        {"retyped", {{"s32", 4, "f32"}, {"f64", 4, "s16"}, {"weight", 4, "s64"}, {"u8", 4, "flag"}}},
        {"renamed", {{"u32", 5, "s32"}, {"label", 5, "weight"}, {"direction", 5, "first"}}},
        {"reordered", {{"s8", 5, "u16"}, {"u16", 5, "s8"}, {"x", 5, "z"}, {"z", 5, "x"}}},
    };
    for (const EditSeed& editSeed : editSeeds)
    {
        std::vector<uint8_t> seed{5, static_cast<uint8_t>(editSeed.edits.size())};
        for (const Edit& edit : editSeed.edits)
        {
            const uint16_t node = NodeNamed(*g_RecordTree, edit.node);
            const int32_t value = NodeNamed(*g_RecordTree, edit.takeFrom);
            Append(seed, &node, sizeof(node));
            Append(seed, &edit.field, 1);
            Append(seed, &value, sizeof(value));
        }
        WriteFuzzSeed(folder, editSeed.name, seed.data(), seed.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    RegisterDefaultConversions();
    RegisterFieldRename("FuzzRecord", "s32", "u32");
    RegisterFieldRename("FuzzLeaf", "label", "weight");
    BuildRecordTreeAndData();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size};
    uint8_t mode = 0;
    if (!input.Take(&mode, 1))
        return 0;
    const bool swapped = (mode & 2) != 0;

    TypeTree tree(MemoryLabel::Test);
    if ((mode & 1) == 0)
    {
        uint16_t length = 0;
        if (!input.Take(&length, 2) || length > input.size)
            return 0;
        const uint8_t* cursor = input.data;
        if (!ReadTypeTree(tree, cursor, input.data + length, 17, swapped))
            return 0;
        input.data += length;
        input.size -= length;
    }
    else
    {
        tree = *g_RecordTree;
        FuzzEditTypeTree(tree, input);
    }

    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if ((mode & 4) == 0)
    {
        bytes.assign(input.data, input.data + input.size);
    }
    else
    {
        bytes = *g_RecordBytes;
        for (size_t i = 0; i < input.size && i < bytes.size(); ++i)
            bytes[i] ^= input.data[i];
    }

    // The second read follows the field lookups the first one kept with the tree.
    MemoryCacheReader source(bytes);
    for (int pass = 0; pass < 2; ++pass)
    {
        ConvertingBinaryReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), swapped ? kTransferSwapEndianess : 0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        Record record;
        reader.TransferRoot(record, "FuzzRecord");
        reader.GetCachedReader().End();
    }
    return 0;
}
