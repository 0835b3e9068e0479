#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Serialization/TransferTraits.h"
#include "Runtime/Serialization/TypeTree.h"

// The back-end that turns a class's Transfer into its TypeTree: every field opens a node under the
// current one (BeginTransfer), its own fields nest under it, and closing it (EndTransfer) adds its
// byte size to the parent. Byte offsets are recorded for fields whose address lies inside the
// object's memory range (or, with bit 31 set, inside the optional second range). The tree must
// outlive the builder. One thread at a time.
class TypeTreeBuilder
{
public:
    TypeTreeBuilder(TransferOptions flags, TypeTree& tree, const void* objectBase, int32_t objectSize);

    // A second memory range (a script instance) whose fields get offsets with bit 31 set.
    void SetSecondRange(const void* base, int32_t size);

    TransferOptions GetFlags() const { return m_Flags; }
    TypeTree& GetTypeTree() { return *m_Tree; }
    // Null before the first field and after the root is closed.
    TypeTreeIterator GetCurrentNode() const { return m_Current; }
    uint32_t GetBytePosition() const { return m_BytePosition; }

    // Declares one field of a class's Transfer (see TransferTraits.h for the type names).
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    // The same with an explicit type name.
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    void BeginTransfer(const char* name, const char* typeName, const void* address, TransferMetaFlags metaFlags);
    // The byte size of the current node.
    void SetByteSize(int32_t byteSize);
    void EndTransfer();
    // Opens an array node with its "size" child declared; the caller then declares the element
    // "data" and closes with EndArrayTransfer.
    void BeginArrayTransfer(const char* name, const char* typeName, const void* countAddress, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    // Marks the field just closed as followed by padding.
    void Align();

    // Typeless data: a "TypelessData" array of "UInt8", padded after. The data itself declares nothing.
    void TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(uint32_t, void*, TransferMetaFlags = kNoTransferMetaFlags) {}
    void TransferStreamingInfo(StreamingInfo& info, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

private:
    template <class T>
    void DeclareElement(const char* name);
    template <class T>
    void TransferBasic(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags);

    TransferOptions m_Flags;
    TypeTree* m_Tree;
    TypeTreeIterator m_Current;
    const uint8_t* m_Base;
    int32_t m_Size;
    const uint8_t* m_SecondBase = nullptr;
    int32_t m_SecondSize = 0;
    int32_t m_NextIndex = 0;
    uint32_t m_BytePosition = 0;
};

template <class T>
void TypeTreeBuilder::TransferBasic(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, &data, metaFlags);
    SetByteSize(static_cast<int32_t>(sizeof(T)));
    m_BytePosition += static_cast<uint32_t>(sizeof(T));
    EndTransfer();
}

template <class T>
void TypeTreeBuilder::DeclareElement(const char* name)
{
    T element{};
    Transfer(element, name);
}

template <class T>
void TypeTreeBuilder::TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags)
{
    if constexpr (BasicTransferValue<T>)
    {
        TransferBasic(data, name, typeName, metaFlags);
    }
    else
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        data.Transfer(*this);
        EndTransfer();
    }
}

template <class T>
void TypeTreeBuilder::Transfer(T& data, const char* name, TransferMetaFlags metaFlags)
{
    if constexpr (BasicTransferValue<T>)
    {
        TransferBasic(data, name, BasicTransferTypeName<T>(), metaFlags);
    }
    else if constexpr (std::is_same_v<T, StreamingInfo>)
    {
        TransferStreamingInfo(data, name, metaFlags);
    }
    else if constexpr (TransfersItself<T, TypeTreeBuilder>)
    {
        BeginTransfer(name, TransferTypeName<T>(), &data, metaFlags);
        data.Transfer(*this);
        EndTransfer();
    }
    else if constexpr (std::is_same_v<T, core::string>)
    {
        BeginTransfer(name, "string", &data, metaFlags);
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        DeclareElement<char>("data");
        EndArrayTransfer();
        EndTransfer();
    }
    else if constexpr (std::is_same_v<T, Vector3f>)
    {
        BeginTransfer(name, "Vector3f", &data, metaFlags);
        Transfer(data.x, "x");
        Transfer(data.y, "y");
        Transfer(data.z, "z");
        EndTransfer();
    }
    else
    {
        // The engine's arrays: dynamic_array<Element>.
        using Element = typename T::value_type;
        BeginTransfer(name, "vector", &data, metaFlags);
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        DeclareElement<Element>("data");
        EndArrayTransfer();
        EndTransfer();
    }
}
