#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/Json/JsonTypeName.h"
#include "Runtime/Serialization/StoredReferenceTransfers.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"

// Transfer option bits that object references test.
constexpr TransferOptions kTransferFileRelativeReferences = 0x1; // stored as (file id, path id) of the file
constexpr TransferOptions kTransferThreadSafeReferenceResolve = 0x800000; // ResolvedPPtr reads resolve thread-safely

void FormatPPtrTypeString(char* buffer, size_t size, const TypeRecord* type);

// Places the references of the objects a file writer is writing, relative to that file. The writer
// installs itself on its own thread for the time of a write, so that its references are kept whether
// or not a persistent manager runs.
class StoredReferenceWriter
{
public:
    virtual FileAndPathID StoredReferenceFor(int32_t instanceID) = 0;

protected:
    StoredReferenceWriter() = default;
    ~StoredReferenceWriter() = default;
};
// Installs the writer (null for none) on the calling thread; answers the one it replaces.
StoredReferenceWriter* SetStoredReferenceWriter(StoredReferenceWriter* writer);

// Writing asks the calling thread's file writer while one is installed, else the persistence layer;
// reading asks the persistence layer. Both are relative to the file being transferred; with neither
// every id is unknown: (0, 0) and id 0.
void FileAndPathIDForInstanceID(int32_t instanceID, FileAndPathID& identifier);
void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int32_t& instanceID);
// The object a reference read with these options stands for: with file-relative, thread-safe options
// found in memory or through the persistent manager without loading; otherwise by instance id.
Object* ResolveStoredReference(int32_t instanceID, TransferOptions options);

// The stored form of a reference (TransferPPtrInstanceID, StoredReferenceTransfers.h); reading
// resolves the id at once (see ResolvedPPtr).
void TransferResolvedPPtr(Object*& object, StreamWriter& transfer);
void TransferResolvedPPtr(Object*& object, StreamReader& transfer);
void TransferResolvedPPtr(Object*& object, SwappingStreamReader& transfer);
void TransferResolvedPPtr(Object*& object, TypeTreeBuilder& transfer);
// With write-back the field takes the object of the functor's id.
void TransferResolvedPPtr(Object*& object, PPtrRemapper& transfer);
void TransferResolvedPPtr(Object*& object, ConvertingBinaryReader& transfer);

// "PPtr<ClassName>", the type name of a reference to the class in type trees; built once per class.
template <class T>
const char* PPtrTypeString()
{
    struct Name
    {
        char text[96];
        Name() { FormatPPtrTypeString(text, sizeof(text), TypeOf<T>()); }
    };
    static const Name name;
    return name.text;
}

// A reference to an engine object by instance id. Resolving it finds the registered object or,
// for a positive id, has the persistence layer load it; an id nobody has resolves to null, and so does
// an id whose object is not a T (ids come from files and may name anything). Resolve on the main thread.
template <class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    operator T*() const { return m_InstanceID == 0 ? nullptr : DynamicObjectCast<T>(InstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return DynamicObjectCast<T>(InstanceIDToObject(m_InstanceID)); }
    T& operator*() const { return *DynamicObjectCast<T>(InstanceIDToObject(m_InstanceID)); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

    static const char* GetTypeString() { return PPtrTypeString<T>(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceID(m_InstanceID, transfer);
    }

private:
    int32_t m_InstanceID = 0;
};

// In JSON every reference reads under one type name, whatever class it names.
template <class T>
struct JsonTypeName<PPtr<T>>
{
    static constexpr const char* value = "PPtr<$>";
};

// A reference that holds the object itself in memory and has PPtr's stored form. Reading resolves
// at once: with kTransferFileRelativeReferences and kTransferThreadSafeReferenceResolve through the
// persistence layer's thread-safe find-or-load, otherwise as PPtr does; an object that is not a T
// gives null.
template <class T>
class ResolvedPPtr
{
public:
    ResolvedPPtr() = default;
    ResolvedPPtr(T* object) : m_Object(object) {}

    T* Get() const { return m_Object; }
    operator T*() const { return m_Object; }
    T* operator->() const { return m_Object; }
    int32_t GetInstanceID() const { return m_Object != nullptr ? m_Object->GetInstanceID() : 0; }

    static const char* GetTypeString() { return PPtrTypeString<T>(); }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Object* object = m_Object;
        TransferResolvedPPtr(object, transfer);
        m_Object = DynamicObjectCast<T>(object);
    }

private:
    T* m_Object = nullptr;
};
