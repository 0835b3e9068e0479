// Transform: the stored fields and the repairs after loading.
#include <cmath>
#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChildEdits.h"
#include "Runtime/Objects/TransformFieldTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// A stored transform reference: 4-byte file id, 8-byte path id.
constexpr size_t kStoredReferenceSize = 12;
constexpr TransferMetaFlags kLinkMetaFlag = 0x01;
constexpr TransferMetaFlags kChildrenMetaFlags = kTransferMetaFlagStrongReference | kLinkMetaFlag;

// A stored reference to a transform. Reading keeps only references that resolve to transforms;
// others become null (the consistency check and the building of the hierarchy drop null children).
struct TransformReference
{
    Object* object = nullptr;

    static const char* GetTypeString() { return PPtrTypeString<Transform>(); }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferResolvedPPtr(object, transfer);
    }
};

template <class TransferFunction>
void TransferTransformReference(Transform*& transform, TransferFunction& transfer)
{
    Object* object = transform;
    TransferResolvedPPtr(object, transfer);
    transform = DynamicObjectCast<Transform>(object);
}

template <class TransferFunction>
void TransferNamedReference(Transform*& transform, TransferFunction& transfer, const char* name, TransferMetaFlags flags)
{
    TransformReference reference{transform};
    transfer.Transfer(reference, name, flags);
    transform = DynamicObjectCast<Transform>(reference.object);
}

void TransferLinks(dynamic_array<Transform*>& children, Transform*&, TypeTreeBuilder& transfer)
{
    transfer.BeginTransfer("m_Children", "vector", &children, kChildrenMetaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kChildrenMetaFlags);
    TransformReference element;
    transfer.Transfer(element, "data");
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
    TransformReference reference;
    transfer.Transfer(reference, "m_Father", kLinkMetaFlag);
}

void TransferLinks(dynamic_array<Transform*>& children, Transform*& father, PPtrRemapper& transfer)
{
    for (Transform*& child : children)
        TransferNamedReference(child, transfer, "data", kChildrenMetaFlags);
    TransferNamedReference(father, transfer, "m_Father", kLinkMetaFlag);
}

// Fields are found by name; a list that is not stored stays as it is. (Unused while the converting
// reader is not among the back-ends of the build.)
[[maybe_unused]] void TransferLinks(dynamic_array<Transform*>& children, Transform*& father, ConvertingBinaryReader& transfer)
{
    if (transfer.BeginTransfer("m_Children", "vector", nullptr, true) != ConvertingBinaryReader::kNotStored)
    {
        int32_t count = 0;
        if (transfer.BeginArrayTransfer("Array", "Array", count))
        {
            children.resize_initialized(static_cast<size_t>(count), nullptr, true);
            if (children.size() != static_cast<size_t>(count))
                children.clear();
            for (Transform*& child : children)
                TransferNamedReference(child, transfer, "data", kNoTransferMetaFlags);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    TransferNamedReference(father, transfer, "m_Father", kNoTransferMetaFlags);
}

void TransferLinks(dynamic_array<Transform*>& children, Transform*& father, StreamWriter& transfer)
{
    size_t count = children.size();
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        ErrorString("Cannot serialize a transform with this many children; they are written empty.");
        count = 0;
    }
    transfer.WriteUInt32(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
        TransferTransformReference(children[i], transfer);
    TransferTransformReference(father, transfer);
}

// A count the remaining data cannot hold leaves the list empty (the reader reports the corrupt data).
template <class Reader>
void TransferLinks(dynamic_array<Transform*>& children, Transform*& father, Reader& transfer)
{
    const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
    const size_t bytes = stored < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(stored) * kStoredReferenceSize;
    children.clear();
    if (transfer.GetCachedReader().ValidateReadSize(bytes))
    {
        const size_t count = static_cast<size_t>(stored);
        children.resize_initialized(count, nullptr, true);
        if (children.size() != count)
        {
            children.clear();
            transfer.GetCachedReader().Skip(count * kStoredReferenceSize);
        }
        for (Transform*& child : children)
            TransferTransformReference(child, transfer);
    }
    TransferTransformReference(father, transfer);
}

bool IsNonFinite(float value)
{
    return !std::isfinite(value);
}

void ZeroNonFinite(float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IsNonFinite(values[i]))
            values[i] = 0.0f;
    }
}
} // namespace

template <class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        // The hierarchy holds the live pose.
        if (m_Hierarchy != nullptr)
        {
            const TransformTRS& entry = m_Hierarchy->localTRS[m_HierarchyIndex];
            m_LocalRotation = entry.rotation;
            m_LocalPosition = entry.position;
            m_LocalScale = entry.scale;
        }
    }
    TransferFloatComponents(transfer, m_LocalRotation, "m_LocalRotation", "Quaternionf");
    TransferFloatComponents(transfer, m_LocalPosition, "m_LocalPosition", "Vector3f");
    TransferFloatComponents(transfer, m_LocalScale, "m_LocalScale", "Vector3f");
    if ((transfer.GetFlags() & kTransferSkipHierarchyLinks) == 0)
    {
        TransferLinks(m_Children, m_Father, transfer);
        NoteTransformChildEdit();
    }
}

TAVIX_IMPLEMENT_TRANSFER(Transform)

// 1. Non-finite pose floats become 0. 2. The rotation is normalised with its exact length (near zero:
// identity). 3. A father that does not list this transform gets it appended. 4. Children that cannot
// be loaded, belong to another parent or are listed twice are removed. 5. The base check last: it may
// attach this component, which builds the hierarchy from the pose and links, so they are repaired first.
void Transform::CheckConsistency()
{
    ZeroNonFinite(m_LocalRotation.GetPtr(), 4);
    ZeroNonFinite(m_LocalPosition.GetPtr(), 3);
    ZeroNonFinite(m_LocalScale.GetPtr(), 3);
    const float length = std::sqrt(SqrMagnitude(m_LocalRotation));
    m_LocalRotation = length < 0.00001f ? Quaternionf::identity : m_LocalRotation / length;

    if (m_Father != nullptr && m_Father->FindChild(this) == m_Father->GetChildrenCount())
    {
        m_Father->m_Children.push_back(this);
        NoteTransformChildEdit();
    }

    dynamic_array<KeptChild> kept(MemoryLabel::TempAlloc);
    DropInvalidChildren(kept);
    for (const KeptChild& child : kept)
        child.transform->m_HierarchyIndex = child.index;

    Super::CheckConsistency();
}
