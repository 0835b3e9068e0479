#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Serialization/TransferOptions.h"

class CacheReaderBase;
class ResourceImage;
class Object;
class TypeTree;
struct TypeRecord;

// The stored layout of a serialized file: a 20-byte big-endian header, the metadata (types, object
// table, script type references, externals) and the object data, one byte range per object.
constexpr uint32_t kSerializedFileNewestVersion = 17;
constexpr int32_t kSerializedFileBuildTarget = 9;
constexpr size_t kSerializedFileHeaderSize = 20;

struct SerializedFileHeader
{
    uint32_t metadataSize;
    uint32_t fileSize;
    uint32_t version;
    uint32_t dataOffset;
    uint8_t endianess; // 0 little-endian, 1 big-endian
    uint8_t reserved[3];
};

// A script object one or more types stand for: file index (0 this file, n the n-th external) and
// local id in that file.
struct ScriptTypeReference
{
    int32_t fileIndex = -1;
    int64_t localID = 0;
    bool operator==(const ScriptTypeReference& other) const { return fileIndex == other.fileIndex && localID == other.localID; }
};

// One referenced file of the externals table.
struct FileIdentifier
{
    core::string path;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

// One entry of the type list. The type tree is owned by the file that holds the list.
struct SerializedType
{
    int32_t classID = -1;
    const TypeRecord* type = nullptr; // null when the class is not in this build
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    uint8_t stripped = 0;
    uint8_t compareOnLoad = 1;
    int16_t scriptTypeIndex = -1;
    TypeTree* typeTree = nullptr;
    int32_t compareResult = -1; // -1 not compared, 0 the stored tree is the running class's, 1 differs

    // Compares the stored tree with the running layout of object's class once; answers the result.
    int CompareWithCurrent(Object& object, TransferOptions options);
};

// One object of the table; byteStart already includes the data offset.
struct SerializedObjectEntry
{
    int64_t localID;
    uint32_t byteStart;
    uint32_t byteSize;
    uint32_t typeIndex;
};

// One opened serialized file. Opens through a block file cache, parses the whole metadata in memory
// and reads objects by local id into engine objects it is handed. Has no lock: its owner serialises
// every call. Destroyed by the last Release.
class SerializedFile
{
public:
    enum OpenResult : int
    {
        kOpenInvalid = -1,
        kOpenSucceeded = 0,
        kOpenNewerVersion = 1,
    };
    // Manager flags.
    static constexpr uint8_t kStreamLoadedFlag = 1;

    SerializedFile();
    // Only through Release.
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // size -1: everything from baseOffset to the end of the file. The cache always keeps two blocks.
    // resourceImages: null or three images (any of them null) that the file takes over.
    int Open(const core::string& path, ResourceImage* const* resourceImages, size_t cacheBlockSize, int cacheBlockCount, TransferOptions options,
             int64_t baseOffset = 0, int64_t size = -1);
    // As Open, over a source the file takes ownership of (memory files, tests).
    int OpenFromReader(CacheReaderBase* reader, TransferOptions options, int64_t baseOffset = 0, int64_t size = -1);

    bool HasObject(int64_t localID) const { return FindEntry(localID) != nullptr; }
    // Only for a local id HasObject confirmed.
    const TypeRecord* GetTypeRecord(int64_t localID) const;
    int64_t GetHighestLocalID() const { return m_Objects.empty() ? 0 : m_Objects.back().localID; }
    // type: the class's record as the file found it when opened, null when the build had none then.
    bool GetObjectCreationInfo(int64_t localID, int32_t& classID, const TypeRecord*& type, ScriptTypeReference& script,
                               MemoryLabel& label) const;
    // Every object whose class can be created, in table order.
    void CollectCreatableObjectIDs(dynamic_array<int64_t>& ids) const;
    void AddExternal(const FileIdentifier& identifier) { m_Externals.push_back(identifier); }

    // Reads the object's stored data into object; nothing when the local id is not stored.
    void ReadObject(int64_t localID, int mode, bool persistent, const TypeTree** storedTypeTree, bool* converted, Object& object);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    uint32_t GetVersion() const { return m_Version; }
    bool IsSwapped() const { return m_Swap != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees != 0; }
    int32_t GetBuildTarget() const { return m_BuildTarget; }
    TransferOptions GetOptions() const { return m_Options; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }
    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    const dynamic_array<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    const dynamic_array<ScriptTypeReference>& GetScriptTypes() const { return m_ScriptTypes; }
    size_t GetExternalCount() const { return m_Externals.size(); }
    // index is 0-based: entry n - 1 for file index n.
    const FileIdentifier& GetExternal(size_t index) const { return m_Externals[index]; }
    core::string GetPathName() const;
    const ResourceImage* GetResourceImage(int slot) const { return m_ResourceImages[slot]; }

    uint8_t GetManagerFlags() const { return m_ManagerFlags; }
    void SetManagerFlags(uint8_t flags) { m_ManagerFlags = flags; }

private:
    friend class SerializedMetadataParser;

    int ReadHeader(int64_t baseOffset, int64_t size);
    const SerializedObjectEntry* FindEntry(int64_t localID) const;
    int FindOrAddType(int32_t classID, uint8_t stripped, int16_t scriptTypeIndex, int templateIndex);
    int FindOrAddScriptType(const ScriptTypeReference& reference);
    void PostProcessTypes();
    void ReportSizeMismatch(int classID, uint32_t expected, size_t read, Object& object);

    dynamic_array<SerializedType> m_Types;
    dynamic_array<SerializedObjectEntry> m_Objects;
    dynamic_array<ScriptTypeReference> m_ScriptTypes;
    std::vector<FileIdentifier, LabelAllocator<FileIdentifier>> m_Externals;
    core::string m_EngineVersion;
    CacheReaderBase* m_Reader = nullptr;
    ResourceImage* m_ResourceImages[3] = {nullptr, nullptr, nullptr};
    int64_t m_BaseOffset = 0;
    uint64_t m_Size = 0;
    TransferOptions m_Options = 0;
    uint32_t m_Version = 0;
    int32_t m_BuildTarget = -2;
    uint8_t m_Swap = 0;
    uint8_t m_ManagerFlags = 0;
    uint8_t m_HasTypeTrees = 0;
    MemoryLabel m_ObjectLabel = MemoryLabel::BaseObject;
    std::atomic<int32_t> m_RefCount{1};
};

// Creates a file under the Serialization label (reference count 1).
SerializedFile* CreateSerializedFile();
