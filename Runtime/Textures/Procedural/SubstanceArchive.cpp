#include "Runtime/Textures/Procedural/SubstanceArchive.h"

#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(SubstanceArchive, 1112)

SubstancePackageData::SubstancePackageData() : ThreadSharedObject(MemoryLabel::Substance) {}

SubstanceLinkedData::SubstanceLinkedData() : ThreadSharedObject(MemoryLabel::Substance) {}

SubstanceLinkedData::~SubstanceLinkedData()
{
    ReleaseSubstanceLinkedData(*this);
}

SubstanceArchive::SubstanceArchive(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(TAVIX_NEW(SubstancePackageData, MemoryLabel::Substance))
{
}

SubstanceArchive::~SubstanceArchive()
{
    m_Data->Release();
}

void SubstanceArchive::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    dynamic_array<Object*> materials(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<ProceduralMaterial>(), materials, false);
    for (Object* material : materials)
        static_cast<ProceduralMaterial*>(material)->BindLatePackage(*this);
}

namespace
{
// One stored linked graph: its prototype name and its bytes.
struct LinkedGraphPair
{
    static const char* GetTypeString() { return "pair"; }
    core::string first;
    dynamic_array<uint8_t> second{MemoryLabel::Substance};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        TransferAlign(transfer);
        transfer.Transfer(second, "second");
        TransferAlign(transfer);
    }
};
} // namespace

template <class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return;
    else
    {
        // Materials on other threads may hold the data: a read fills new data and swaps it in.
        SubstancePackageData* data = m_Data;
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            data = TAVIX_NEW(SubstancePackageData, MemoryLabel::Substance);
            data->packageBytes = m_Data->packageBytes;
            data->linkedGraphs = m_Data->linkedGraphs;
        }
        transfer.Transfer(data->packageBytes, "m_PackageData");
        TransferAlign(transfer);
        TransferMapAsPairs<LinkedGraphPair>(transfer, data->linkedGraphs, "m_LinkedBinaryData");
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            m_Data->Release();
            m_Data = data;
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(SubstanceArchive)
