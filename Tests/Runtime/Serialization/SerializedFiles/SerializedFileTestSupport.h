/*
 * Builds serialized file images in memory, opens them, and gives tests a managed environment for
 * objects. Calls on the builder append to one metadata buffer in call order, so that order is the
 * file layout, and a Build function then adds the header and the object data. The resulting vector
 * goes through ToDynamicArray to OpenStoredBytes, whose caller gets the file to release. The
 * fixture starts a persistent manager for each test and remembers instance ids, so that teardown
 * can destroy what is still registered.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialization/SwapEndianBytes.h"

// A serialized file put together byte by byte: a header and a metadata block in the chosen byte
// order, followed by object data.
class StoredFileBuilder
{
public:
    StoredFileBuilder(uint32_t version, bool bigEndian) : m_Version(version), m_BigEndian(bigEndian) {}

    // The bytes are taken in host order and reversed for big endian, which gives the intended
    // order on a little-endian host. Put<int32_t>(9) appends 09 00 00 00, or 00 00 00 09 when
    // m_BigEndian is set.
    template <class T>
    StoredFileBuilder& Put(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Metadata.push_back(m_BigEndian ? bytes[sizeof(T) - 1 - i] : bytes[i]);
        return *this;
    }
    StoredFileBuilder& Text(const std::string& text)
    {
        m_Metadata.insert(m_Metadata.end(), text.begin(), text.end());
        m_Metadata.push_back(0);
        return *this;
    }
    StoredFileBuilder& Zeros(size_t count)
    {
        m_Metadata.insert(m_Metadata.end(), count, 0);
        return *this;
    }
    StoredFileBuilder& Bytes(const dynamic_array<uint8_t>& bytes)
    {
        m_Metadata.insert(m_Metadata.end(), bytes.begin(), bytes.end());
        return *this;
    }
    size_t MetadataSize() const { return m_Metadata.size(); }
    // Counts from the start of the metadata. Build places it at 20, a multiple of 4, so the file
    // offset is aligned as well; BuildLegacy gives no such guarantee.
    StoredFileBuilder& AlignMetadata()
    {
        while (m_Metadata.size() % 4 != 0)
            m_Metadata.push_back(0);
        return *this;
    }
    // Replaces earlier data instead of appending to it, unlike the metadata calls.
    StoredFileBuilder& Data(const std::vector<uint8_t>& bytes)
    {
        m_Data = bytes;
        return *this;
    }

    // Version 9 and later: header, metadata at 20, data after it.
    std::vector<uint8_t> Build(uint8_t endianess) const
    {
        std::vector<uint8_t> file(20, 0);
        const uint32_t dataOffset = static_cast<uint32_t>(20 + m_Metadata.size());
        // The header words are big endian whatever m_BigEndian says; that choice covers the
        // metadata alone, and byte 16 announces it.
        PutBig(file, 0, static_cast<uint32_t>(m_Metadata.size()));
        PutBig(file, 4, static_cast<uint32_t>(dataOffset + m_Data.size()));
        PutBig(file, 8, m_Version);
        PutBig(file, 12, dataOffset);
        file[16] = endianess;
        file.insert(file.end(), m_Metadata.begin(), m_Metadata.end());
        file.insert(file.end(), m_Data.begin(), m_Data.end());
        return file;
    }
    std::vector<uint8_t> Build() const { return Build(m_BigEndian ? 1 : 0); }

    // Below version 9: data from offset 0 (the header's room included), then the endianness byte
    // and the metadata at the end.
    std::vector<uint8_t> BuildLegacy() const
    {
        // The header is written over the first 16 bytes of the data, so m_Data must hold at least
        // that many.
        std::vector<uint8_t> file(m_Data);
        // The extra 1 is the endianness byte, which counts as metadata here.
        const uint32_t metadataSize = static_cast<uint32_t>(m_Metadata.size() + 1);
        file.push_back(m_BigEndian ? 1 : 0);
        file.insert(file.end(), m_Metadata.begin(), m_Metadata.end());
        PutBig(file, 0, metadataSize);
        PutBig(file, 4, static_cast<uint32_t>(file.size()));
        PutBig(file, 8, m_Version);
        PutBig(file, 12, 0);
        return file;
    }

    // Overwrites four existing bytes and does not grow the vector: at + 3 must lie inside it.
    static void PutBig(std::vector<uint8_t>& file, size_t at, uint32_t value)
    {
        file[at] = static_cast<uint8_t>(value >> 24);
        file[at + 1] = static_cast<uint8_t>(value >> 16);
        file[at + 2] = static_cast<uint8_t>(value >> 8);
        file[at + 3] = static_cast<uint8_t>(value);
    }

private:
    uint32_t m_Version;
    bool m_BigEndian;
    std::vector<uint8_t> m_Metadata;
    std::vector<uint8_t> m_Data;
};

// Opens bytes as a serialized file; the bytes must outlive the file.
inline int OpenStoredBytes(const dynamic_array<uint8_t>& bytes, SerializedFile*& file, TransferOptions options = 0)
{
    file = CreateSerializedFile();
    return file->OpenFromReader(TAVIX_NEW(MemoryCacheReader, MemoryLabel::File, bytes), options);
}

inline dynamic_array<uint8_t> ToDynamicArray(const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> out(MemoryLabel::Test);
    out.resize_uninitialized(bytes.size());
    if (!bytes.empty())
        std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

// A fresh persistent manager and temporary folder per test; every tracked object is destroyed
// before the manager goes.
class PersistentManagerFixture : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // By id: destroying a game object may take its components with it.
        for (int32_t id : m_Created)
        {
            if (Object* object = FindRegisteredObject(id))
                DestroyAndFreeObject(object);
        }
        // Objects go first, while the manager still exists, and the folder goes last.
        DestroyPersistentManager();
        TempFolderTest::TearDown();
    }
    // Keeps the id and not the pointer, so an object destroyed during the test is simply not found
    // at teardown.
    void Track(Object* object) { m_Created.push_back(object->GetInstanceID()); }
    // A file of game objects at the given local ids.
    core::string WriteGameObjects(const std::string& name, std::initializer_list<int64_t> localIDs)
    {
        SerializedFileWriter writer;
        dynamic_array<GameObject*> written(MemoryLabel::Test);
        for (int64_t localID : localIDs)
        {
            GameObject* gameObject = NewObject<GameObject>();
            written.push_back(gameObject);
            writer.AddObject(*gameObject, localID);
        }
        const core::string path = CoreAt(name);
        EXPECT_TRUE(writer.WriteToFile(path));
        // The objects live until the file is written, then go, so later loads create new ones. A
        // failed write is reported but does not stop the function: the path comes back either way.
        for (GameObject* gameObject : written)
            DestroyAndFreeObject(gameObject);
        return path;
    }
    PathNamePersistentManager& Manager() { return *GetPathNamePersistentManager(); }
    // Plain pointers for a test's own use; teardown destroys only what m_Created lists.
    std::vector<Object*> m_Objects;
    std::vector<int32_t> m_Created;
};
