#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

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
