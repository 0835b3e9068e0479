// The stored fields of a game object (class version 5): the component list, layer, name, tag and
// own active flag.
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ComponentListEdits.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InternedNameTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// A stored component reference: 4-byte file id, 8-byte path id.
constexpr size_t kStoredReferenceSize = 12;

void TransferComponentList(dynamic_array<ComponentPair>& list, StreamWriter& transfer)
{
    size_t count = list.size();
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        ErrorString(Format("Cannot serialize a list of %zu components; it is written empty.", count));
        count = 0;
    }
    transfer.WriteUInt32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
        list[i].component.Transfer(transfer);
}

// Each entry's type index comes from the component it resolves to (0 for none). A count the data
// cannot hold leaves the list empty (the reader reports the corrupt data).
template <class Reader>
void TransferComponentList(dynamic_array<ComponentPair>& list, Reader& transfer)
{
    const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
    const size_t bytes = stored < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(stored) * kStoredReferenceSize;
    if (!transfer.GetCachedReader().ValidateReadSize(bytes))
    {
        list.clear();
        return;
    }
    const size_t count = static_cast<size_t>(stored);
    list.resize_initialized(count, ComponentPair{0, nullptr}, true);
    if (list.size() != count)
    {
        list.clear();
        transfer.GetCachedReader().Skip(count * kStoredReferenceSize);
        return;
    }
    for (ComponentPair& pair : list)
    {
        pair.component.Transfer(transfer);
        const Tavix::Component* component = pair.GetComponentPtr();
        pair.typeIndex = component != nullptr ? static_cast<int32_t>(component->GetRuntimeTypeIndex()) : 0;
    }
}

// The converting reader finds the list and each entry's reference by name; a list that is not
// stored stays as it is.
void TransferComponentList(dynamic_array<ComponentPair>& list, ConvertingBinaryReader& transfer)
{
    if (transfer.BeginTransfer("m_Component", "vector", nullptr, true) == ConvertingBinaryReader::kNotStored)
        return;
    int32_t count = 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        list.resize_initialized(static_cast<size_t>(count), ComponentPair{0, nullptr}, true);
        if (list.size() != static_cast<size_t>(count))
            list.clear();
        for (ComponentPair& pair : list)
        {
            if (transfer.BeginTransfer("data", "ComponentPair", nullptr, true) == ConvertingBinaryReader::kNotStored)
                break;
            transfer.Transfer(pair.component, "component");
            transfer.EndTransfer();
            const Tavix::Component* component = pair.GetComponentPtr();
            pair.typeIndex = component != nullptr ? static_cast<int32_t>(component->GetRuntimeTypeIndex()) : 0;
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}

// The components are owned by the game object: references that collecting follows.
void TransferComponentList(dynamic_array<ComponentPair>& list, TypeTreeBuilder& transfer)
{
    transfer.BeginTransfer("m_Component", "vector", &list, kTransferMetaFlagStrongReference);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kTransferMetaFlagStrongReference);
    transfer.BeginTransfer("data", "ComponentPair", nullptr, kNoTransferMetaFlags);
    ResolvedPPtr<Tavix::Component> component;
    transfer.Transfer(component, "component");
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

void TransferComponentList(dynamic_array<ComponentPair>& list, PPtrRemapper& transfer)
{
    transfer.PushMetaFlag(kTransferMetaFlagStrongReference);
    for (ComponentPair& pair : list)
        pair.component.Transfer(transfer);
    transfer.PopMetaFlag();
}
} // namespace

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if ((transfer.GetFlags() & kTransferSkipOwnerLinks) == 0)
    {
        TransferComponentList(m_Component, transfer);
        NoteComponentListEdit();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    if constexpr (kIsReadTransfer<TransferFunction>)
        NoteLayerWrite();
    TransferInternedName(m_Name, transfer, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}

TAVIX_IMPLEMENT_TRANSFER(GameObject)
