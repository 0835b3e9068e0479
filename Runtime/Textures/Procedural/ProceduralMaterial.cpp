#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

// ClassID chosen: see the class registration list.
TAVIX_IMPLEMENT_OBJECT(ProceduralMaterial, 1110)

int GetSubstanceInputComponentCount(int32_t internalType)
{
    switch (internalType)
    {
    case kSubstanceInputFloat1:
    case kSubstanceInputInteger: return 1;
    case kSubstanceInputFloat2:
    case kSubstanceInputInteger2: return 2;
    case kSubstanceInputFloat3:
    case kSubstanceInputInteger3: return 3;
    case kSubstanceInputFloat4:
    case kSubstanceInputInteger4: return 4;
    default: return 0;
    }
}

// --- ProceduralMaterialData ----------------------------------------------------------------------

ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
{
    *this = other;
}

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    // Take the other's references before dropping ours: both may share the same pieces.
    if (other.packageData != nullptr)
        other.packageData->Retain();
    if (other.linkedData != nullptr)
        other.linkedData->Retain();
    for (const auto& piece : other.sharedPieces)
        if (piece.second != nullptr)
            piece.second->Retain();
    ReleaseShared();
    instanceID = other.instanceID;
    linkedData = other.linkedData;
    packageData = other.packageData;
    prototypeName = other.prototypeName;
    flags = other.flags;
    inputs = other.inputs;
    imageInputs = other.imageInputs;
    textureRecords = other.textureRecords;
    sharedPieces = other.sharedPieces;
    hash = other.hash;
    loadingBehavior = other.loadingBehavior;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    ReleaseShared();
}

void ProceduralMaterialData::ReleaseShared()
{
    if (packageData != nullptr)
        packageData->Release();
    packageData = nullptr;
    if (linkedData != nullptr)
        linkedData->Release();
    linkedData = nullptr;
    for (auto& piece : sharedPieces)
        if (piece.second != nullptr)
            piece.second->Release();
    sharedPieces.clear();
}

void ProceduralMaterialData::SetPackageData(SubstancePackageData* data)
{
    if (data != nullptr)
        data->Retain();
    if (packageData != nullptr)
        packageData->Release();
    packageData = data;
}

// --- ProceduralMaterial --------------------------------------------------------------------------

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default;

void ProceduralMaterial::SetPackage(SubstanceArchive* package)
{
    m_SubstancePackage = package;
    m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);
}

int32_t SaturatingTruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace
{
bool IsIntegerInput(int32_t internalType)
{
    return internalType == kSubstanceInputInteger || internalType == kSubstanceInputInteger2 || internalType == kSubstanceInputInteger3 ||
           internalType == kSubstanceInputInteger4;
}

// The inputs that a graph linked under flag 0x20 holds as constants.
bool IsLinkedConstantInput(const core::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// The value brought into the input's range, component by component (only the type's components).
void ClampInputValue(const SubstanceInput& input, float values[4])
{
    const int components = GetSubstanceInputComponentCount(input.internalType);
    if (input.type == kSubstanceInputTypeEnumeration && !input.enumValues.empty())
    {
        for (int i = 0; i < components; ++i)
        {
            const int32_t truncated = SaturatingTruncateToInt(values[i]);
            bool listed = false;
            for (const SubstanceEnumItem& item : input.enumValues)
                listed = listed || item.value == truncated;
            if (!listed)
                values[i] = static_cast<float>(input.enumValues.front().value);
        }
        return;
    }
    const bool clamp = (input.flags & kSubstanceInputClamp) != 0;
    for (int i = 0; i < components; ++i)
    {
        if (IsIntegerInput(input.internalType))
        {
            int32_t rounded = SaturatingTruncateToInt(static_cast<double>(values[i]) + 0.5);
            if (clamp)
            {
                const int32_t minimum = SaturatingTruncateToInt(input.minimum);
                const int32_t maximum = SaturatingTruncateToInt(input.maximum);
                if (rounded < minimum)
                    rounded = minimum;
                else if (rounded > maximum)
                    rounded = maximum;
            }
            values[i] = static_cast<float>(rounded);
        }
        else if (clamp)
        {
            if (values[i] < input.minimum)
                values[i] = input.minimum;
            else if (values[i] > input.maximum)
                values[i] = input.maximum;
        }
    }
}
} // namespace

SubstanceInput* ProceduralMaterial::FindInput(const core::string& name)
{
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::SetInput(const core::string& name, const float values[4])
{
    return ApplyInputValue(name, values, PPtr<Texture2D>());
}

bool ProceduralMaterial::SetInputTexture(const core::string& name, Texture2D* texture)
{
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return ApplyInputValue(name, none, PPtr<Texture2D>(texture));
}

bool ProceduralMaterial::ApplyInputValue(const core::string& name, const float values[4], PPtr<Texture2D> texture)
{
    // The player always plays: a bake-and-discard material has no source left to take inputs.
    if (m_Data.loadingBehavior == kProceduralBakeAndDiscard)
    {
        WarningStringObject(Format("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName()),
                            GetInstanceID());
        return false;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || (m_Data.flags & kProceduralBroken) != 0)
        return false;
    float value[4] = {values[0], values[1], values[2], values[3]};
    ClampInputValue(*input, value);
    bool changed = false;
    if (input->type == kSubstanceInputTypeTexture)
    {
        if (!(input->value.texture == texture))
            input->value.texture = texture;
        changed = true;
    }
    else
    {
        const int components = GetSubstanceInputComponentCount(input->internalType);
        for (int i = 0; i < components; ++i)
        {
            // Compared as bits: a NaN stored once must not count as changed forever.
            if (std::memcmp(&input->value.scalar[i], &value[i], sizeof(float)) != 0)
            {
                input->value.scalar[i] = value[i];
                changed = true;
            }
        }
    }
    if (changed)
    {
        input->flags |= kSubstanceInputChanged;
        if (m_Data.loadingBehavior == kProceduralCache || m_Data.loadingBehavior == kProceduralDoNothingAndCache)
        {
            m_Data.flags |= kProceduralCacheInvalid | kProceduralRegenerateAll;
            for (SubstanceInput& each : m_Data.inputs)
                each.flags |= kSubstanceInputDirty;
        }
    }
    if ((m_Data.flags & kProceduralConstantSizeAndSeed) != 0 && IsLinkedConstantInput(input->name))
    {
        m_Data.flags &= ~kProceduralConstantSizeAndSeed;
        ReleaseLinkedData();
        SubstanceArchive* package = m_SubstancePackage;
        m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);
    }
    return changed;
}

void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_Data.linkedData != nullptr)
        m_Data.linkedData->Release();
    m_Data.linkedData = nullptr;
}
