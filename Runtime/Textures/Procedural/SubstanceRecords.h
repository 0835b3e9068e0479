#pragma once

// The plain records of procedural materials and their textures, with their stored forms: the size
// and format of a texture's pixels, one graph input with its value and enumeration items, and the
// per-output record a material and its texture keep in step.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/RecordTransfers.h"

class Texture2D;

// What a procedural texture's pixels are: edges, mip levels and texture format.
struct TextureParameters
{
    static constexpr int32_t kNoFormat = 62; // no valid texture format: nothing described yet

    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    int32_t textureFormat = kNoFormat;

    bool operator==(const TextureParameters&) const = default;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

// An input's value: up to four scalars, or a texture.
struct SubstanceValue
{
    float scalar[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    core::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
        TransferAlign(transfer);
    }
};

// The kit's value types of an input.
enum SubstanceInputInternalType : int32_t
{
    kSubstanceInputFloat1 = 0,
    kSubstanceInputFloat2 = 1,
    kSubstanceInputFloat3 = 2,
    kSubstanceInputFloat4 = 3,
    kSubstanceInputInteger = 4,
    kSubstanceInputImage = 5,
    kSubstanceInputInteger2 = 8,
    kSubstanceInputInteger3 = 9,
    kSubstanceInputInteger4 = 10,
};

// The presentation kinds with a meaning of their own; the others are numeric.
constexpr int32_t kSubstanceInputTypeEnumeration = 7;
constexpr int32_t kSubstanceInputTypeTexture = 8;

// Input flag bits.
enum SubstanceInputFlags : uint32_t
{
    kSubstanceInputNeverHint = 1u << 0,
    kSubstanceInputChanged = 1u << 1,
    kSubstanceInputHint = 1u << 2,
    kSubstanceInputDirty = 1u << 3,
    kSubstanceInputClamp = 1u << 4,
};

// Scalars an internal type carries (0 for the image and unsupported types).
int GetSubstanceInputComponentCount(int32_t internalType);

// One input of a graph.
struct SubstanceInput
{
    core::string name;
    core::string label;
    core::string group;
    core::string visibleIf;
    int32_t type = 0;
    SubstanceValue value;
    int32_t internalType = kSubstanceInputFloat1;
    uint32_t internalIndex = 0;
    uint32_t internalIdentifier = 0;
    uint32_t runtimeIdentifier = 0; // not stored: the UID in the current linked graph
    std::vector<core::string> componentLabels;
    float minimum = -std::numeric_limits<float>::max();
    float maximum = std::numeric_limits<float>::max();
    float step = 0.0f;
    uint32_t flags = kSubstanceInputDirty;
    std::vector<uint32_t> alteredTexturesUID; // ascending, no repeats
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The per-output record a material and its texture both keep.
struct SubstanceTextureRecord
{
    enum Flags : uint32_t
    {
        kHasDeviceTexture = 1u << 1,
        kRebindAfterUpload = 1u << 2,
    };

    int32_t textureInstanceID = 0;
    int32_t type = 0;
    uint32_t flags = 0;
    int32_t alphaSource = 0;
    uint32_t linkedUID = 0;
    int32_t engineFormat = 0;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t textureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t generationState = 0;
    bool hasContent = false;
    int32_t usageMode = 0;
};

template <class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    for (auto [text, fieldName] : {std::pair{&name, "name"}, {&label, "label"}, {&group, "group"}, {&visibleIf, "visibleIf"}})
    {
        transfer.Transfer(*text, fieldName);
        TransferAlign(transfer);
    }
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    TransferStringArray(transfer, componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    TransferArrayOf(transfer, alteredTexturesUID, "alteredTexturesUID", "set",
                    [](TransferFunction& t, uint32_t& uid) { t.Transfer(uid, "data"); });
    TransferRecordArray(transfer, enumValues, "enumValues");
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        // A set is ascending without repeats, whatever the bytes say.
        std::sort(alteredTexturesUID.begin(), alteredTexturesUID.end());
        alteredTexturesUID.erase(std::unique(alteredTexturesUID.begin(), alteredTexturesUID.end()), alteredTexturesUID.end());
        // Every loaded input is pushed at its first generation, never as a hint.
        flags = (flags & ~(kSubstanceInputHint | kSubstanceInputDirty)) | kSubstanceInputDirty;
        runtimeIdentifier = internalIdentifier;
    }
}
