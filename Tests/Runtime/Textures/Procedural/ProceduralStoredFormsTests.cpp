/*
 * Writes materials, textures and archives to their stored bytes, reads them back through the
 * stream, byte-swapping and converting readers, and compares the results. The type tree taken from
 * the source object steers both the swapped copy and the converting read, so a tree that disagrees
 * with the writer shows up as wrong values or a failed read. Writing also normalises the source
 * itself, for instance its flags or format, so the sources are checked after the write. Further
 * tests relabel the tree to imitate older data, remap references, and feed in damaged or shortened
 * bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"
#include "Tests/Runtime/Objects/ObjectFormSupport.h"

namespace
{
// The holder frees its object on scope exit, also when an ASSERT macro leaves the test early.
template <class T>
using Holder = ObjectHolder<T>;

// Reads bytes described by tree into object through the converting reader; answers whether it stayed in bounds.
bool ReadConvertedObject(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    // Declared ahead of the stream and the reader that work on it, so it is destroyed after both.
    dynamic_array<uint8_t> storage(MemoryLabel::Test);
    storage.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader stream(storage);
    ConvertingBinaryReader reader;
    // The tree describes how the bytes were stored, not what the object expects now. That is what
    // lets a relabelled tree pass for older data.
    reader.Init(tree.Root(), 0, storage.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(stream, 0, storage.size());
    reader.TransferRoot(object, object.GetType()->className);
    // Asked before End() closes the cached reader. The transfer itself reports nothing here, so
    // this is the only sign that the data ran out.
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

// Gives nearly every field a value of its own, so a field that is skipped or read from a
// neighbour's place shows up in ExpectSameInput. Type, index and flags that matter to a test come
// from the caller or are fixed here.
SubstanceInput MakeInput(const char* name, int32_t internalType, uint32_t flags)
{
    SubstanceInput input;
    input.name = name;
    input.label = "Label of " + core::string(name);
    input.group = "Group";
    input.visibleIf = "input.x > 1";
    input.type = kSubstanceInputTypeEnumeration;
    input.value.scalar[0] = 1.5f;
    input.value.scalar[3] = -2.0f;
    // Set whatever the internal type is, so numeric inputs carry a texture reference too. The
    // remapping test relies on that.
    input.value.texture.SetInstanceID(77);
    input.internalType = internalType;
    input.internalIndex = 3;
    input.internalIdentifier = 0xABCD1234u;
    input.componentLabels = {"R", "Green"};
    input.minimum = -1.0f;
    input.maximum = 4.0f;
    input.step = 0.25f;
    input.flags = flags;
    input.alteredTexturesUID = {2u, 9u, 41u};
    input.enumValues = {SubstanceEnumItem{0, "Off"}, SubstanceEnumItem{5, "Five"}};
    return input;
}

// A material with every stored field away from its default.
void FillMaterial(ProceduralMaterial& material)
{
    material.SetName("Bricks");
    // Width and height differ so that exchanging them would be noticed.
    material.SetSizeLog2(10, 8);
    material.SetGenerateMipmaps(false);
    material.SetTextures({PPtr<ProceduralTexture>(11), PPtr<ProceduralTexture>(12)});
    // The cache-invalid bit is included to prove that it does not survive storing; the other two
    // must.
    material.SetFlags(kProceduralReadable | kProceduralCacheInvalid | kProceduralShareLinkedData);
    material.SetLoadingBehavior(4);
    // The hint bit of the first input must be gone after reading, while its never-hint bit must
    // stay. The second input starts with no flags at all.
    material.GetInputs() = {MakeInput("$randomseed", kSubstanceInputInteger, kSubstanceInputHint | kSubstanceInputNeverHint),
                            MakeInput("tint", kSubstanceInputFloat3, 0)};
    material.SetAnimationUpdateRate(100);
    Hash128 hash;
    // The bytes run 1, 8, 15 up to 106, all different, so a shifted or reversed hash cannot
    // compare equal.
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<uint8_t*>(&hash)[i] = static_cast<uint8_t>(i * 7 + 1);
    material.SetHash(hash);
}

// Compares everything but the flags, which loading changes by rule; the caller checks those
// separately.
void ExpectSameInput(const SubstanceInput& read, const SubstanceInput& source)
{
    EXPECT_EQ(read.name, source.name);
    EXPECT_EQ(read.label, source.label);
    EXPECT_EQ(read.group, source.group);
    EXPECT_EQ(read.visibleIf, source.visibleIf);
    EXPECT_EQ(read.type, source.type);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read.value.scalar[i], source.value.scalar[i]) << i;
    EXPECT_EQ(read.value.texture.GetInstanceID(), source.value.texture.GetInstanceID());
    EXPECT_EQ(read.internalType, source.internalType);
    EXPECT_EQ(read.internalIndex, source.internalIndex);
    EXPECT_EQ(read.internalIdentifier, source.internalIdentifier);
    EXPECT_EQ(read.componentLabels, source.componentLabels);
    EXPECT_EQ(read.minimum, source.minimum);
    EXPECT_EQ(read.maximum, source.maximum);
    EXPECT_EQ(read.step, source.step);
    EXPECT_EQ(read.alteredTexturesUID, source.alteredTexturesUID);
    // Guards the indexing below. A failure leaves only this helper, and the calling test goes on.
    ASSERT_EQ(read.enumValues.size(), source.enumValues.size());
    for (size_t i = 0; i < read.enumValues.size(); ++i)
    {
        EXPECT_EQ(read.enumValues[i].value, source.enumValues[i].value);
        EXPECT_EQ(read.enumValues[i].text, source.enumValues[i].text);
    }
}
} // namespace

TEST(ProceduralMaterialStoredForm, RoundTripsThroughStreamSwappingAndConvertingReaders)
{
    Holder<ProceduralMaterial> source;
    FillMaterial(*source);
    // Has to come before the flag and prototype name checks, because writing is what changes both
    // in the source.
    const std::vector<uint8_t> bytes = WriteObjectForm(*source.object);
    // Written as it was, then the cache-invalid bit goes; an empty prototype name is written as the material's name.
    EXPECT_EQ(source->GetFlags(), kProceduralReadable | kProceduralShareLinkedData);
    EXPECT_EQ(source->GetPrototypeName(), "Bricks");
    const TypeTree tree = ObjectTypeTree(*source.object);
    EXPECT_EQ(source->GetFlags() & kProceduralCacheInvalid, 0u);
    // The tree supplies the field widths, without which the bytes could not be reversed field by
    // field.
    const std::vector<uint8_t> swapped = SwappedByTree(tree, bytes);

    Holder<ProceduralMaterial> streamed, swappedRead, converted;
    ASSERT_TRUE(ReadObjectForm<StreamReader>(*streamed.object, bytes));
    ASSERT_TRUE(ReadObjectForm<SwappingStreamReader>(*swappedRead.object, swapped));
    ASSERT_TRUE(ReadConvertedObject(*converted.object, tree, bytes));
    for (ProceduralMaterial* read : {streamed.object, swappedRead.object, converted.object})
    {
        SCOPED_TRACE(read == streamed.object ? "stream" : read == swappedRead.object ? "swapped" : "converted");
        EXPECT_EQ(read->GetName(), core::string("Bricks"));
        EXPECT_EQ(read->GetWidthLog2(), 10);
        EXPECT_EQ(read->GetHeightLog2(), 8);
        EXPECT_FALSE(read->GetGenerateMipmaps());
        ASSERT_EQ(read->GetTextures().size(), 2u);
        EXPECT_EQ(read->GetTextures()[1].GetInstanceID(), 12);
        // The cache-invalid bit was cleared before it was written; the readers clear it too.
        EXPECT_EQ(read->GetFlags(), kProceduralReadable | kProceduralShareLinkedData);
        EXPECT_EQ(read->GetLoadingBehavior(), 4);
        EXPECT_EQ(read->GetPrototypeName(), "Bricks");
        EXPECT_EQ(read->GetAnimationUpdateRate(), 100);
        EXPECT_EQ(read->GetHash(), source->GetHash());
        ASSERT_EQ(read->GetInputs().size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            ExpectSameInput(read->GetInputs()[i], source->GetInputs()[i]);
            // Every loaded input is dirty and no hint, whatever was stored; other bits kept.
            const uint32_t keptBits = source->GetInputs()[i].flags & ~(kSubstanceInputHint | kSubstanceInputDirty);
            // Input 0 was filled with hint and never-hint and comes back as never-hint and dirty.
            // Input 1 was filled with 0 and comes back as dirty alone.
            EXPECT_EQ(read->GetInputs()[i].flags, keptBits | kSubstanceInputDirty) << i;
        }
    }
}

TEST(ProceduralMaterialStoredForm, TypeTreeNamesTheFieldsInStoredOrder)
{
    Holder<ProceduralMaterial> material;
    FillMaterial(*material);
    const TypeTree tree = ObjectTypeTree(*material.object);
    EXPECT_EQ(core::string(tree.Root().Type()), "ProceduralMaterial");
    EXPECT_EQ(tree.Root().GetNode().m_Version, Material::kClassVersion);
    std::vector<std::string> names;
    // Starting at m_Width skips the nodes that come before the procedural fields. The walk then
    // runs to the last sibling, so a field added after m_Hash would fail the comparison too.
    for (TypeTreeIterator child = tree.Root().FindChild("m_Width"); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_Width",   "m_Height", "m_GenerateMipmaps", "m_Textures",      "m_Flags",
                                               "m_LoadingBehavior", "m_SubstancePackage", "m_Inputs", "m_PrototypeName",
                                               "m_AnimationUpdateRate", "m_Hash"};
    EXPECT_EQ(names, expected);
    // Steps from the vector to its array node, then past the array's first child, the element
    // count, to the element description.
    const TypeTreeIterator input = tree.Root().FindChild("m_Inputs").FirstChild().FirstChild().Next();
    EXPECT_EQ(core::string(input.Type()), "SubstanceInput");
    EXPECT_EQ(core::string(input.FindChild("alteredTexturesUID").Type()), "set");
    // Four 4-byte scalars and a 12-byte texture reference: 16 + 12 = 28.
    EXPECT_EQ(input.FindChild("value").GetNode().m_ByteSize, 28);
    EXPECT_EQ(tree.Root().FindChild("m_SubstancePackage").GetNode().m_ByteSize, 12);
    EXPECT_EQ(tree.Root().FindChild("m_Hash").GetNode().m_ByteSize, 16);
}

TEST(ProceduralMaterialStoredForm, ConvertingReaderUpgradesOlderData)
{
    // Old data: class version 2 with one square size, no mipmap flag, the loading behaviour in flag bit 0.
    struct Case
    {
        uint32_t storedFlags;
        // When false, the field is renamed in the tree, so the reader finds no loading behaviour
        // and must derive it from the flags.
        bool behaviourStored;
        int32_t storedBehaviour;
        uint32_t expectedFlags;
        int32_t expectedBehaviour;
    };
    // In the first row the old flag bit becomes behaviour 1 and is removed from the flags. In the
    // second, no bit gives behaviour 0. In the last, the stored 3 is kept, yet the old bit is
    // still removed.
    const Case cases[] = {
        {kProceduralOldLoadingBehavior, false, 0, 0u, 1},
        {0u, false, 0, 0u, 0},
        {kProceduralCacheInvalid | kProceduralReadable, false, 0, kProceduralReadable, 0},
        {kProceduralOldLoadingBehavior, true, 3, 0u, 3}, // a stored behaviour wins over the default
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.storedFlags);
        Holder<ProceduralMaterial> source;
        // The 3 is stored under a name the reader does not know, so it must not turn up: a single
        // size of 10 has to give 10 by 10.
        source->SetSizeLog2(10, 3);
        source->SetFlags(c.storedFlags);
        source->SetLoadingBehavior(c.storedBehaviour);
        const std::vector<uint8_t> bytes = WriteObjectForm(*source.object);
        TypeTree tree = ObjectTypeTree(*source.object);
        // Only the description is altered from here on; the bytes stay as the current writer left
        // them.
        tree.GetMutableNode(tree.Root()).m_Version = 2;
        tree.SetName(tree.Root().FindChild("m_Width"), "m_MaximumSize");
        tree.SetName(tree.Root().FindChild("m_Height"), "m_UnknownA");
        tree.SetName(tree.Root().FindChild("m_GenerateMipmaps"), "m_UnknownB");
        if (!c.behaviourStored)
            tree.SetName(tree.Root().FindChild("m_LoadingBehavior"), "m_UnknownC");

        Holder<ProceduralMaterial> read;
        // The target starts with mipmaps off and behaviour 5, so the expected values show that
        // absent fields are given defaults instead of being left alone.
        read->SetGenerateMipmaps(false);
        read->SetLoadingBehavior(5);
        ASSERT_TRUE(ReadConvertedObject(*read.object, tree, bytes));
        EXPECT_EQ(read->GetWidthLog2(), 10);
        EXPECT_EQ(read->GetHeightLog2(), 10);
        EXPECT_TRUE(read->GetGenerateMipmaps());
        EXPECT_EQ(read->GetFlags(), c.expectedFlags);
        EXPECT_EQ(read->GetLoadingBehavior(), c.expectedBehaviour);
    }
}

TEST(ProceduralMaterialStoredForm, RemappingVisitsTexturesPackageAndInputTextures)
{
    Holder<ProceduralMaterial> material;
    FillMaterial(*material);
    // Both inputs are made with texture 77; a second number is needed to tell their visits apart.
    material->GetInputs()[1].value.texture.SetInstanceID(78);
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> visited;
        // Changes 12 to 112 and hands back every other ID as it came, so one reference shows the
        // write-back and another shows that unchanged IDs stay put.
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override
        {
            visited.push_back(id);
            return id == 12 ? 112 : id;
        }
    } recorder;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&recorder);
    material->VirtualTransfer(remapper);
    const std::vector<int32_t>& visited = recorder.visited;
    // The 0 is the package, which FillMaterial leaves unset: empty references are visited as well.
    const std::vector<int32_t> expected = {11, 12, 0, 77, 78};
    // Without this, stepping back five places from the end of a shorter list would leave the
    // vector.
    ASSERT_GE(visited.size(), expected.size());
    // Only the last five visits are compared, so the number of references Material itself visits
    // first does not matter.
    EXPECT_EQ(std::vector<int32_t>(visited.end() - static_cast<ptrdiff_t>(expected.size()), visited.end()), expected)
        << "textures, then the package, then each input's texture, after Material's references";
    EXPECT_EQ(material->GetTextures()[1].GetInstanceID(), 112);
    EXPECT_EQ(material->GetTextures()[0].GetInstanceID(), 11);
}

TEST(ProceduralTextureStoredForm, RoundTripsAndClampsTheFormat)
{
    struct Case
    {
        int32_t format, expected;
    };
    // Formats 1 and 3 are kept, while 7 and -1 lie outside the accepted range and become 0 instead
    // of the nearest bound.
    for (const Case c : {Case{1, 1}, Case{3, 3}, Case{7, 0}, Case{-1, 0}})
    {
        SCOPED_TRACE(c.format);
        Holder<ProceduralTexture> source;
        source->SetName("Bricks_normal");
        SubstanceTextureRecord& record = source->GetRecord();
        // Every byte differs, so halves or bytes put in the wrong order are caught. The alpha
        // source UID below uses only its upper half, which a 32-bit read would lose.
        record.textureUID = 0x1122334455667788ull;
        record.type = 2;
        record.alphaSource = 6;
        record.alphaSourceUID = 0x99ull << 32;
        // The two neighbouring flags get opposite values so that mixing them up is noticed.
        record.alphaSourceIsGrayscale = false;
        record.alphaSourceIsInverted = true;
        record.mipmaps = 3;
        record.format = c.format;
        const uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Two texels of four bytes each account for the 8 bytes.
        source->SetBakedData(TextureParameters{2, 1, 1, kTexFormatRGBA32}, pixels, sizeof(pixels));
        source->SetWrapMode(1);
        const std::vector<uint8_t> bytes = WriteObjectForm(*source.object);
        const TypeTree tree = ObjectTypeTree(*source.object);
        const std::vector<uint8_t> swapped = SwappedByTree(tree, bytes);
        EXPECT_EQ(source->GetOutputFormat(), c.expected) << "the writer applies the rule too";

        Holder<ProceduralTexture> streamed, swappedRead, converted;
        ASSERT_TRUE(ReadObjectForm<StreamReader>(*streamed.object, bytes));
        ASSERT_TRUE(ReadObjectForm<SwappingStreamReader>(*swappedRead.object, swapped));
        ASSERT_TRUE(ReadConvertedObject(*converted.object, tree, bytes));
        for (ProceduralTexture* read : {streamed.object, swappedRead.object, converted.object})
        {
            EXPECT_EQ(read->GetName(), core::string("Bricks_normal"));
            EXPECT_EQ(read->GetRecord().textureUID, record.textureUID);
            EXPECT_EQ(read->GetRecord().type, 2);
            EXPECT_EQ(read->GetRecord().alphaSource, 6);
            EXPECT_EQ(read->GetRecord().alphaSourceUID, record.alphaSourceUID);
            EXPECT_FALSE(read->GetRecord().alphaSourceIsGrayscale);
            EXPECT_TRUE(read->GetRecord().alphaSourceIsInverted);
            EXPECT_EQ(read->GetRecord().mipmaps, 3);
            EXPECT_EQ(read->GetOutputFormat(), c.expected);
            EXPECT_EQ(read->GetWrapMode(), 1);
            EXPECT_EQ(read->GetBakedParameters(), (TextureParameters{2, 1, 1, kTexFormatRGBA32}));
            ASSERT_EQ(read->GetBakedData().size(), sizeof(pixels));
            EXPECT_EQ(std::memcmp(read->GetBakedData().data(), pixels, sizeof(pixels)), 0);
        }
    }
}

TEST(SubstanceArchiveStoredForm, RoundTripsPackageBytesAndLinkedGraphs)
{
    Holder<SubstanceArchive> source;
    SubstancePackageData& data = *source->GetPackageData();
    const uint8_t packed[5] = {9, 8, 7, 6, 5};
    data.packageBytes.assign(packed, packed + 5);
    // Bricks holds {9, 8} and Moss holds {8, 7, 6}. The different lengths show whether each name
    // kept its own bytes.
    data.linkedGraphs["Bricks"].assign(packed, packed + 2);
    data.linkedGraphs["Moss"].assign(packed + 1, packed + 4);
    const std::vector<uint8_t> bytes = WriteObjectForm(*source.object);
    const TypeTree tree = ObjectTypeTree(*source.object);
    const std::vector<uint8_t> swapped = SwappedByTree(tree, bytes);

    Holder<SubstanceArchive> streamed, swappedRead, converted;
    // Taken before the read, which must put new package data in place instead of refilling this
    // one. The extra reference keeps the old data alive for the comparison and the emptiness
    // check, and is released after them.
    SubstancePackageData* held = streamed->GetPackageData();
    held->Retain(); // a material holding the old data keeps it whole
    ASSERT_TRUE(ReadObjectForm<StreamReader>(*streamed.object, bytes));
    ASSERT_TRUE(ReadObjectForm<SwappingStreamReader>(*swappedRead.object, swapped));
    ASSERT_TRUE(ReadConvertedObject(*converted.object, tree, bytes));
    EXPECT_NE(streamed->GetPackageData(), held);
    EXPECT_TRUE(held->packageBytes.empty());
    held->Release();
    for (SubstanceArchive* read : {streamed.object, swappedRead.object, converted.object})
    {
        const SubstancePackageData& readData = *read->GetPackageData();
        ASSERT_EQ(readData.packageBytes.size(), 5u);
        EXPECT_EQ(std::memcmp(readData.packageBytes.data(), packed, 5), 0);
        ASSERT_EQ(readData.linkedGraphs.size(), 2u);
        EXPECT_EQ(readData.linkedGraphs.at("Moss").size(), 3u);
        EXPECT_EQ(readData.linkedGraphs.at("Bricks")[1], 8);
    }
}

namespace
{
// Every 4-byte word of the stored form replaced by a huge count, and every cut of the bytes: the
// readers stop at the data's end and size nothing from the bad counts.
template <class T>
void ReadCorruptedForms(T& source)
{
    const std::vector<uint8_t> bytes = WriteObjectForm(source);
    LogCapture log;
    // The condition adds to the offset instead of subtracting from the size, which would wrap
    // around for forms shorter than four bytes.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        std::vector<uint8_t> corrupt = bytes;
        const uint32_t huge = 0x7FFFFFF0u;
        std::memcpy(corrupt.data() + at, &huge, 4);
        Holder<T> stream, swapped;
        // The result is ignored, because an overwritten word may be an ordinary value and the read
        // may then succeed. What counts is that the call returns without overrunning.
        ReadObjectForm<StreamReader>(*stream.object, corrupt);
        // This reader gets the same unswapped bytes, so it sees the planted word as 0xF0FFFF7F,
        // and the other multi-byte fields reversed as well.
        ReadObjectForm<SwappingStreamReader>(*swapped.object, corrupt);
    }
    // Lengths run 0, 3, 6 and so on, below the full size, so cuts fall both inside 4-byte words
    // and, as at 12, between them. Each must be reported as a failed read.
    for (size_t length = 0; length < bytes.size(); length += 3)
    {
        Holder<T> read;
        EXPECT_FALSE(ReadObjectForm<StreamReader>(*read.object, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length))))
            << length;
    }
}
} // namespace

TEST(ProceduralStoredForms, CorruptCountsAndCutDataAreRefusedWithoutOverreading)
{
    Holder<ProceduralMaterial> material;
    FillMaterial(*material);
    ReadCorruptedForms(*material.object);
    Holder<ProceduralTexture> texture;
    const uint8_t pixels[16] = {};
    // 2 by 2 texels of four bytes use all 16 bytes.
    texture->SetBakedData(TextureParameters{2, 2, 1, kTexFormatRGBA32}, pixels, sizeof(pixels));
    ReadCorruptedForms(*texture.object);
    Holder<SubstanceArchive> archive;
    archive->GetPackageData()->packageBytes.assign(pixels, pixels + 6);
    // One named graph is enough to put a map count, a key length and a byte count among the words
    // that get overwritten.
    archive->GetPackageData()->linkedGraphs["g"].assign(pixels, pixels + 3);
    ReadCorruptedForms(*archive.object);
}
