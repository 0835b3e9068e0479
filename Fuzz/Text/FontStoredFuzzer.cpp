// A font's stored form and its embedded font file from arbitrary bytes. The first byte picks what the
// rest is: 0 a Font's stored data (native byte order), 1 the same byte-swapped, 2-5 the same through
// the converting reader with the class's own tree stored as version 1, 3, 4 or 5 (versions up to 3
// carry the grid-font fields after the rendering mode), 6 the embedded font file of a dynamic font
// (FreeType on hostile files), 7 the package's monospaced font file with the rest applied as patches
// (5 bytes each: a little-endian offset into the file, a byte to store), which reaches deep into
// FreeType's table readers from small inputs. Every font that reads is completed as a load does and asked for a
// fixed string, then written back.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using TextRendering::Font;

enum Mode : uint8_t
{
    kStream = 0,
    kSwapped = 1,
    kConvertedFirst = 2,
    kConvertedLast = 5,
    kFontFile = 6,
    kPatchedFontFile = 7,
    kModeCount = 8,
};
constexpr int16_t kConvertedVersions[] = {1, 3, 4, 5};
constexpr int16_t kLastGridVersion = 3;
// After-load without the script notification (bit 0 clear, not 0): the fuzzer runs no scripts.
constexpr unsigned kAfterLoadMode = 2;
constexpr const char* kPatchedFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
constexpr size_t kPatchBytes = 5;

const std::vector<uint8_t>& PackageFont()
{
    static const std::vector<uint8_t> s_File = [] {
        std::ifstream in(kPatchedFile, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return s_File;
}

const uint16_t kRequest[] = {'F', 'u', 'z', 'z', ' ', 0xE9, 0x4E2D, '\n', 'g'};

dynamic_array<uint8_t> Bytes(const uint8_t* data, size_t size)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data, data + size);
    return bytes;
}

void AddNode(TypeTree& tree, TypeTreeIterator parent, const char* type, const char* name, int32_t byteSize, uint32_t flags = 0,
             bool isArray = false)
{
    TypeTreeIterator node = tree.AddChildNode(parent);
    tree.SetTypeName(node, type);
    tree.SetName(node, name);
    TypeTreeNode& record = tree.GetMutableNode(node);
    record.m_ByteSize = byteSize;
    record.m_MetaFlags = flags;
    record.m_IsArray = isArray ? 1 : 0;
}

// The class's own tree at an older version; grid-font versions get the grid fields.
void MakeStoredTree(TypeTree& tree, int16_t version)
{
    Font* font = NewObject<Font>();
    GenerateTypeTree(*font, tree, 0);
    DestroyAndFreeObject(font);
    tree.GetMutableNode(tree.Root()).m_Version = version;
    if (version > kLastGridVersion)
        return;
    const TypeTreeIterator root = tree.Root();
    AddNode(tree, root, "bool", "m_GridFont", 1, 0x4000);
    AddNode(tree, root, "int", "m_FontCountX", 4);
    AddNode(tree, root, "int", "m_FontCountY", 4);
    AddNode(tree, root, "vector", "m_PerCharacterKerning", -1);
    TypeTreeIterator kerning = root.FirstChild();
    while (kerning.Next())
        kerning = kerning.Next();
    AddNode(tree, kerning, "Array", "Array", -1, 0, true);
    const TypeTreeIterator array = kerning.FirstChild();
    AddNode(tree, array, "int", "size", 4);
    AddNode(tree, array, "pair", "data", 8);
    const TypeTreeIterator pair = array.FirstChild().Next();
    AddNode(tree, pair, "int", "first", 4);
    AddNode(tree, pair, "float", "second", 4);
}

// A font completed and used as the player would: a texture of its own, the after-load step, a request.
void Exercise(Font& font)
{
    Texture2D* texture = NewObject<Texture2D>();
    font.SetTexture(PPtr<Texture>(texture));
    font.OnAfterLoad(kAfterLoadMode);
    font.RequestCharacters(kRequest, static_cast<int>(std::size(kRequest)), 0, 0, nullptr, 0, 1.0f);
    font.GetCharacterAdvance('F', 0, 0, nullptr, 1.0f);
    font.HasCharacter('u', 0, 0);
    dynamic_array<uint8_t> written(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(font, written, 0);
    DestroyAndFreeObject(&font);
    DestroyAndFreeObject(texture);
}

template <class Reader>
void ReadStream(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> bytes = Bytes(data, size);
    Font* font = NewObject<Font>();
    {
        MemoryCacheReader source(bytes);
        Reader reader(0, MemoryLabel::Font);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        font->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
    Exercise(*font);
}

void ReadConverted(int16_t version, const uint8_t* data, size_t size)
{
    TypeTree tree(MemoryLabel::TempAlloc);
    MakeStoredTree(tree, version);
    const dynamic_array<uint8_t> bytes = Bytes(data, size);
    Font* font = NewObject<Font>();
    {
        MemoryCacheReader source(bytes);
        ConvertingBinaryReader reader;
        reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::Font);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(*font, "Font");
        reader.GetCachedReader().End();
    }
    Exercise(*font);
}

void LoadFontFile(const uint8_t* data, size_t size)
{
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetFontSize(16);
    TextRendering::FontImpl& impl = font->Impl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames.push_back(core::string("Fuzz Family"));
    impl.m_FontData.assign(data, data + size);
    Exercise(*font);
}

void LoadPatchedFontFile(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file = PackageFont();
    if (file.empty())
        return;
    for (size_t at = 0; at + kPatchBytes <= size; at += kPatchBytes)
    {
        const uint32_t offset = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
        file[offset % file.size()] = data[at + 4];
    }
    LoadFontFile(file.data(), file.size());
}

// Seeds stay small: the stored forms without font data, and patches of the package file.
void WriteSeeds(const char* folder)
{
    Font* font = NewObject<Font>();
    font->Reset();
    font->SetName("Seed");
    font->SetFontSize(12);
    TextRendering::FontImpl& impl = font->Impl();
    TextRendering::CharacterInfo glyph;
    glyph.index = 'F';
    glyph.advance = 7.0f;
    impl.m_CharacterRects.push_back(glyph);
    impl.kerning.push_back(TextRendering::KerningEntry{'F', 'u', -1.0f});
    impl.m_FontNames.push_back(core::string("DejaVu Sans Mono"));
    dynamic_array<uint8_t> stored(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(*font, stored, 0);
    WriteFuzzSeedWithMode(folder, "static-font", kStream, stored.data(), stored.size());
    WriteFuzzSeedWithMode(folder, "static-font-v5", kConvertedLast, stored.data(), stored.size());
    WriteFuzzSeedWithMode(folder, "static-font-v3", kConvertedFirst + 1, stored.data(), stored.size());
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    WriteObjectToBuffer(*font, stored, 0);
    WriteFuzzSeedWithMode(folder, "dynamic-font", kStream, stored.data(), stored.size());
    DestroyAndFreeObject(font);
    // The unpatched file (no patch), and one byte of the table directory changed.
    WriteFuzzSeedWithMode(folder, "package-font", kPatchedFontFile, "", 0);
    const uint8_t patch[kPatchBytes] = {12, 0, 0, 0, 0x7F};
    WriteFuzzSeedWithMode(folder, "package-font-patched", kPatchedFontFile, patch, sizeof(patch));
    const uint8_t sfnt[] = {0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0};
    WriteFuzzSeedWithMode(folder, "font-file-header", kFontFile, sfnt, sizeof(sfnt));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % kModeCount;
    ++data;
    --size;
    if (mode == kStream)
        ReadStream<StreamReader>(data, size);
    else if (mode == kSwapped)
        ReadStream<SwappingStreamReader>(data, size);
    else if (mode <= kConvertedLast)
        ReadConverted(kConvertedVersions[mode - kConvertedFirst], data, size);
    else if (mode == kFontFile)
        LoadFontFile(data, size);
    else
        LoadPatchedFontFile(data, size);
    return 0;
}
