/*
 * Turns live objects into the bytes of one serialized file. Objects are gathered first with their
 * local ids; Write then sorts and checks them, serializes each into one data block while building
 * the type list, and only afterwards composes metadata and header, which depend on what that pass
 * found. During the pass, references come back through ActiveWriterScope to LocalReferenceFor,
 * which may add externals as a side effect. Local ids must therefore all be registered before
 * Write starts.
 */
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
constexpr uint32_t kWrittenVersion = kSerializedFileNewestVersion;
constexpr size_t kDataAlignment = 16;
constexpr size_t kObjectAlignment = 8;

// Copies the value in the host's byte order, so the little-endian body relies on a little-endian
// host.
template <class T>
void Append(dynamic_array<uint8_t>& out, T value)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

// Stores the terminating zero too: "abc" takes four bytes, an empty string one.
void AppendString(dynamic_array<uint8_t>& out, const core::string& text)
{
    const size_t at = out.size();
    out.resize_uninitialized(at + text.size() + 1);
    std::memcpy(out.data() + at, text.c_str(), text.size() + 1);
}

// Alignment is counted from the position given: 13 bytes from 0 at alignment 8 gain three zeros.
void PadTo(dynamic_array<uint8_t>& out, size_t from, size_t alignment)
{
    while ((out.size() - from) % alignment != 0)
        out.push_back(0);
}

void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// Routes the references of the objects being written to the writer for the time of a Write, with or
// without a persistent manager; a running manager stays locked so that the files it knows hold still.
class ActiveWriterScope final : public StoredReferenceWriter
{
public:
    explicit ActiveWriterScope(SerializedFileWriter& writer) : m_Writer(writer), m_Manager(GetPathNamePersistentManager())
    {
        // Taken before this writer is installed and released after the previous one is back, so
        // LocalReferenceFor can use the manager's unlocked lookup during a Write.
        if (m_Manager != nullptr)
            m_Manager->Lock();
        m_Previous = SetStoredReferenceWriter(this);
    }
    ~ActiveWriterScope()
    {
        SetStoredReferenceWriter(m_Previous);
        if (m_Manager != nullptr)
            m_Manager->Unlock();
    }
    ActiveWriterScope(const ActiveWriterScope&) = delete;
    ActiveWriterScope& operator=(const ActiveWriterScope&) = delete;

    FileAndPathID StoredReferenceFor(int32_t instanceID) override { return m_Writer.LocalReferenceFor(instanceID); }

private:
    SerializedFileWriter& m_Writer;
    PathNamePersistentManager* m_Manager;
    StoredReferenceWriter* m_Previous = nullptr;
};
} // namespace

// The id map lets a reference to this object resolve even when the referring object is written
// first. Adding an object again under another id stores it twice, and references go to the last
// id.
void SerializedFileWriter::AddObject(Object& object, int64_t localID)
{
    m_Objects.push_back(PendingObject{&object, localID});
    m_LocalIDs[object.GetInstanceID()] = localID;
}

// Indices start at 1 since 0 means the file itself: adding a, b and a again gives 1, 2, 1.
int SerializedFileWriter::AddExternal(const core::string& path)
{
    for (size_t i = 0; i < m_ExternalPaths.size(); ++i)
    {
        if (m_ExternalPaths[i] == path)
            return static_cast<int>(i + 1);
    }
    m_ExternalPaths.push_back(path);
    return static_cast<int>(m_ExternalPaths.size());
}

// Objects of this file win over the manager, so one that also lives in another file still gets a
// local reference. Otherwise only positive instance ids are looked up, and a hit adds its file to
// the externals.
FileAndPathID SerializedFileWriter::LocalReferenceFor(int32_t instanceID)
{
    FileAndPathID stored;
    auto own = m_LocalIDs.find(instanceID);
    if (own != m_LocalIDs.end())
    {
        stored.pathID = own->second;
        return stored;
    }
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    SerializedObjectLocation location;
    if (manager != nullptr && instanceID > 0 && manager->InstanceIDToLocationUnlocked(instanceID, location))
    {
        stored.fileID = AddExternal(manager->PathNameForFileIndex(location.serializedFileIndex));
        stored.pathID = location.localID;
    }
    return stored;
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& output)
{
    // Ascending ids put duplicates side by side for the check below, and GetHighestLocalID relies
    // on the last entry being the largest. The parallel arrays filled later follow this order too.
    std::sort(m_Objects.begin(), m_Objects.end(), [](const PendingObject& a, const PendingObject& b) { return a.localID < b.localID; });
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        if (m_Objects[i].localID <= 0 || (i > 0 && m_Objects[i].localID == m_Objects[i - 1].localID))
        {
            ErrorString("Serialized file objects need distinct positive local ids.");
            return false;
        }
    }

    ActiveWriterScope scope(*this);
    constexpr TransferOptions kWriteOptions = kTransferSerializedFileObject | kTransferFileRelativeReferences;

    // One type per class, its tree generated from the first object of the class.
    dynamic_array<int32_t> typeClassIDs(MemoryLabel::TempAlloc);
    std::vector<TypeTree> typeTrees;
    dynamic_array<uint32_t> objectTypes(MemoryLabel::TempAlloc);
    dynamic_array<uint8_t> data(MemoryLabel::Serialization);
    dynamic_array<uint32_t> starts(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> sizes(MemoryLabel::TempAlloc);
    dynamic_array<uint8_t> objectBytes(MemoryLabel::TempAlloc);
    for (const PendingObject& pending : m_Objects)
    {
        const TypeRecord* type = pending.object->GetType();
        const int32_t classID = type != nullptr ? type->classID : -1;
        // Script behaviours of different script classes differ in their fields: one type per layout.
        TypeTree scriptTree(MemoryLabel::TypeTree);
        const bool perLayout = classID == ClassID::kVortanBehaviour;
        if (perLayout)
            GenerateTypeTree(*pending.object, scriptTree, kWriteOptions);
        uint32_t typeIndex = 0;
        // An ordinary class matches on its id alone; a behaviour also needs an equal tree, so two
        // behaviours with different fields get two entries. Reaching the end means a new type,
        // whose tree goes in at the same index as its class id.
        while (typeIndex < typeClassIDs.size() &&
               (typeClassIDs[typeIndex] != classID ||
                (perLayout && !IsSameTypeTree(typeTrees[typeIndex].Root(), scriptTree.Root()))))
            ++typeIndex;
        if (typeIndex == typeClassIDs.size())
        {
            typeClassIDs.push_back(classID);
            if (perLayout)
                typeTrees.push_back(std::move(scriptTree));
            else
            {
                typeTrees.emplace_back(MemoryLabel::TypeTree);
                GenerateTypeTree(*pending.object, typeTrees.back(), kWriteOptions);
            }
        }
        objectTypes.push_back(typeIndex);

        // Starts are relative to the data block, whose file offset is a multiple of 16, so
        // alignment to 8 here holds in the file too.
        PadTo(data, 0, kObjectAlignment);
        WriteObjectToBuffer(*pending.object, objectBytes, kWriteOptions);
        // These casts can wrap for huge data, but the file size check further down then refuses
        // the whole write.
        starts.push_back(static_cast<uint32_t>(data.size()));
        sizes.push_back(static_cast<uint32_t>(objectBytes.size()));
        const size_t at = data.size();
        data.resize_uninitialized(at + objectBytes.size());
        if (!objectBytes.empty())
            std::memcpy(data.data() + at, objectBytes.data(), objectBytes.size());
    }

    dynamic_array<uint8_t> metadata(MemoryLabel::Serialization);
    AppendString(metadata, m_EngineVersion);
    Append<int32_t>(metadata, kSerializedFileBuildTarget);
    Append<uint8_t>(metadata, m_WriteTypeTrees ? 1 : 0);
    Append<int32_t>(metadata, static_cast<int32_t>(typeClassIDs.size()));
    for (size_t i = 0; i < typeClassIDs.size(); ++i)
    {
        // Without a tree an entry takes 23 bytes (4 + 1 + 2 + 16), or 39 when script id words
        // precede the type hash. The script type index is -1 because the script type table is
        // written empty.
        Append<int32_t>(metadata, typeClassIDs[i]);
        Append<uint8_t>(metadata, 0);
        Append<int16_t>(metadata, -1);
        const uint32_t noHash[4] = {0, 0, 0, 0};
        if (typeClassIDs[i] == -1 || typeClassIDs[i] == ClassID::kVortanBehaviour)
            for (uint32_t word : noHash)
                Append<uint32_t>(metadata, word);
        for (uint32_t word : noHash)
            Append<uint32_t>(metadata, word);
        if (m_WriteTypeTrees)
            WriteTypeTree(typeTrees[i], metadata, static_cast<int>(kWrittenVersion), false);
    }
    Append<int32_t>(metadata, static_cast<int32_t>(m_Objects.size()));
    // The external table grows while objects are written, so it is emitted after them.
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        // Only the first entry can need padding, as each is 20 bytes long; the 20-byte header
        // keeps the alignment true in the file.
        PadTo(metadata, 0, 4);
        Append<int64_t>(metadata, m_Objects[i].localID);
        Append<uint32_t>(metadata, starts[i]);
        Append<uint32_t>(metadata, sizes[i]);
        Append<uint32_t>(metadata, objectTypes[i]);
    }
    Append<int32_t>(metadata, 0); // script types
    Append<int32_t>(metadata, static_cast<int32_t>(m_ExternalPaths.size()));
    for (const core::string& path : m_ExternalPaths)
    {
        AppendString(metadata, core::string());
        for (int word = 0; word < 4; ++word)
            Append<uint32_t>(metadata, 0);
        Append<int32_t>(metadata, 0);
        AppendString(metadata, path);
    }
    AppendString(metadata, core::string()); // user information

    size_t dataOffset = kSerializedFileHeaderSize + metadata.size();
    // Rounds up to 16: 100 bytes of metadata end at 120, so the data starts at 128.
    dataOffset = (dataOffset + kDataAlignment - 1) & ~(kDataAlignment - 1);
    const uint64_t fileSize = static_cast<uint64_t>(dataOffset) + data.size();
    if (fileSize >= 0xFFFFFFFFull)
    {
        ErrorString("Serialized file too large to write.");
        return false;
    }

    // The failures above leave output untouched. The zero fill supplies the reserved header bytes
    // and the gap before the data.
    output.clear();
    output.resize_initialized(static_cast<size_t>(fileSize), 0);
    if (output.size() != fileSize)
        return false;
    // The header is big-endian whatever its endianess byte says; the 0 stored there describes the
    // rest of the file.
    PutBigEndian(output.data(), static_cast<uint32_t>(metadata.size()));
    PutBigEndian(output.data() + 4, static_cast<uint32_t>(fileSize));
    PutBigEndian(output.data() + 8, kWrittenVersion);
    PutBigEndian(output.data() + 12, static_cast<uint32_t>(dataOffset));
    output[16] = 0;
    std::memcpy(output.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    if (!data.empty())
        std::memcpy(output.data() + dataOffset, data.data(), data.size());
    return true;
}

// Builds the whole file in memory first, so a failed Write leaves the path untouched.
bool SerializedFileWriter::WriteToFile(const core::string& path)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
    if (!Write(bytes))
        return false;
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
    {
        ErrorString(Format("Could not write serialized file '%s'.", path.c_str()));
        return false;
    }
    return true;
}
