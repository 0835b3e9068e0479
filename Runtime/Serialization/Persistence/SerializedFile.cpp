/*
 * Opens a serialized object file and loads single objects out of it by local id. Opening runs
 * once, in order: the header gives the version, byte order and position of the metadata; the
 * parser turns the metadata into tables of types, objects, script references and external files; a
 * last pass moves some objects to other types. The tables refer to one another by index, so a type
 * index stays valid while the type list grows, but a reference into that list may not. Later
 * lookups search the object table, which is sorted by local id, and ReadObject picks a reader
 * according to the stored type and byte order.
 */
#include "Runtime/Serialization/Persistence/SerializedFile.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/Persistence/ResourceImage.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
constexpr TransferOptions kReadObjectMode1 = 0x800000;
constexpr unsigned kBuiltinHideFlags = 63;

// Builds the value by shifts, so the result does not depend on the byte order of the machine: 00
// 00 00 11 gives 17. Each byte is widened to uint32_t first, because shifting a promoted int by 24
// could reach its sign bit.
uint32_t FromBigEndian(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

bool IsZeroHash(const uint32_t hash[4])
{
    return hash[0] == 0 && hash[1] == 0 && hash[2] == 0 && hash[3] == 0;
}

// The stored version string matches this build's, or names the generic stand-in "\n2".
bool EngineVersionMatches(const core::string& stored)
{
    // With a line feed present, only the text after the first one decides, and it must be exactly
    // "2"; the build's own version is then not consulted.
    const size_t lineFeed = stored.find('\n');
    if (lineFeed != core::string::npos)
        return stored.compare(lineFeed + 1, core::string::npos, "2") == 0;
    return stored == kTavixVersionString;
}
} // namespace

// Reads the metadata block in memory, in the file's byte order. Every read is bounded by the block;
// every stored count is checked against the bytes left before anything is reserved for it.
class SerializedMetadataParser
{
public:
    // Copies the version out of the file object, so ReadHeader must have stored it there before it
    // constructs the parser.
    SerializedMetadataParser(SerializedFile& file, const uint8_t* begin, const uint8_t* end, bool swap, uint32_t dataOffset,
                             uint64_t objectBound)
        : m_File(file), m_Begin(begin), m_Cursor(begin), m_End(end), m_Swap(swap), m_DataOffset(dataOffset),
          m_ObjectBound(objectBound), m_Version(static_cast<int>(file.m_Version))
    {
    }

    // Returns false at the first record that does not fit. The tables in the file object may then
    // be partly filled; the trees read so far still belong to it and are freed by its destructor.
    bool Parse();

private:
    // Copies one value from the cursor and advances past it; on failure neither the value nor the
    // cursor changes. Going through memcpy lets the value sit at an unaligned address.
    template <class T>
    bool Read(T& value)
    {
        if (static_cast<size_t>(m_End - m_Cursor) < sizeof(T))
            return false;
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if constexpr (sizeof(T) > 1)
        {
            // The swap works on an unsigned integer of the same width, so signed fields go through
            // it as plain bits. With swapping on, the bytes 00 00 00 11 end up as 17 on a
            // little-endian machine. Single bytes need no swap.
            if (m_Swap)
            {
                using U = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;
                U bits;
                std::memcpy(&bits, &value, sizeof(T));
                SwapEndianBytes(bits);
                std::memcpy(&value, &bits, sizeof(T));
            }
        }
        return true;
    }
    // On failure the words before the missing one have already been overwritten.
    bool ReadWords(uint32_t (&words)[4])
    {
        for (uint32_t& word : words)
        {
            if (!Read(word))
                return false;
        }
        return true;
    }
    // A string ends at its terminator or at the end of the metadata.
    void ReadString(core::string* out)
    {
        if (m_Cursor == m_End) // an empty metadata block has no memory behind it
        {
            if (out != nullptr)
                out->clear();
            return;
        }
        const uint8_t* terminator = static_cast<const uint8_t*>(std::memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor)));
        const uint8_t* stop = terminator != nullptr ? terminator : m_End;
        if (out != nullptr)
            out->assign(reinterpret_cast<const char*>(m_Cursor), static_cast<size_t>(stop - m_Cursor));
        m_Cursor = terminator != nullptr ? terminator + 1 : m_End;
    }
    bool Skip(size_t count)
    {
        // Compares with the bytes left instead of advancing first, so a large count cannot push
        // the cursor past the end.
        if (static_cast<size_t>(m_End - m_Cursor) < count)
            return false;
        m_Cursor += count;
        return true;
    }
    // Moves to the next multiple of four, counted from the start of the metadata block and not
    // from the file or the memory address: at offset 5 it skips 3 bytes, at offset 8 none.
    bool AlignFromStart()
    {
        const size_t offset = static_cast<size_t>(m_Cursor - m_Begin);
        return Skip(((offset + 3) & ~size_t(3)) - offset);
    }
    // A stored count is accepted only when that many records of at least minimumSize bytes fit.
    bool ReadCount(int32_t& count, uint64_t minimumSize)
    {
        if (!Read(count) || count < 0)
            return false;
        // The product cannot overflow: a non-negative 32-bit count times one of the small record
        // sizes fits easily in 64 bits.
        return static_cast<uint64_t>(count) * minimumSize <= static_cast<uint64_t>(m_End - m_Cursor);
    }

    bool ReadType(SerializedType& type, int32_t& storedTypeID);
    bool ReadObjects();
    bool ExtractScriptReference(const SerializedType& type, const SerializedObjectEntry& entry, ScriptTypeReference& reference);

    // The parser writes straight into this object's tables and does not own it.
    SerializedFile& m_File;
    // Kept apart from the cursor as the origin for alignment.
    const uint8_t* m_Begin;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
    // Added to each object's stored start; zero for versions below 9, whose objects are counted
    // from the start of the file.
    uint32_t m_DataOffset;
    // First offset that object data may not reach past, relative to the base offset.
    uint64_t m_ObjectBound;
    int m_Version;
    // Filled and used only below version 16, where objects name their type by its stored id; from
    // 16 on they give the index directly.
    std::map<int32_t, int32_t> m_TypeIDToIndex;
};

// Reads one type record, whose fields depend on the version. The stored id is handed back
// separately because the class id kept in the type may differ from it.
bool SerializedMetadataParser::ReadType(SerializedType& type, int32_t& storedTypeID)
{
    if (!Read(storedTypeID))
        return false;
    type.classID = storedTypeID;
    // Older files may use different negative ids for several types. They share class -1 here,
    // while the original id remains the lookup key: a stored -5 gives class -1, and objects that
    // name -5 still find this entry.
    if (m_Version < 16)
        type.classID = storedTypeID < 0 ? -1 : storedTypeID;
    type.type = Object::TypeRecordForClassID(type.classID);
    if (m_Version >= 16 && !Read(type.stripped))
        return false;
    if (m_Version >= 17 && !Read(type.scriptTypeIndex))
        return false;
    if (m_Version >= 13)
    {
        // The script id is present only for these two kinds of class, so the test must agree with
        // the stored layout or the reads after it would start at the wrong byte.
        if ((type.classID == -1 || type.classID == ClassID::kVortanBehaviour) && !ReadWords(type.scriptID))
            return false;
        if (!ReadWords(type.typeHash))
            return false;
    }
    if (m_File.m_HasTypeTrees)
    {
        // The tree is attached to the type before it is read, so the destructor of the file frees
        // it even when reading fails halfway.
        type.typeTree = TAVIX_NEW(TypeTree, MemoryLabel::TypeTree, MemoryLabel::TypeTree);
        if (!ReadTypeTree(*type.typeTree, m_Cursor, m_End, m_Version, m_Swap))
            return false;
    }
    return true;
}

// Finds the script reference inside an object's own data, for versions below 11, which have no
// script list in the metadata. It adds up the sizes of the root's fields in front of m_Script and
// reads eight bytes there: file index, then local id.
bool SerializedMetadataParser::ExtractScriptReference(const SerializedType& type, const SerializedObjectEntry& entry,
                                                      ScriptTypeReference& reference)
{
    if (type.typeTree == nullptr)
        return false;
    uint64_t offset = 0;
    bool found = false;
    for (TypeTreeIterator child = type.typeTree->Root().FirstChild(); child; child = child.Next())
    {
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            found = true;
            break;
        }
        const TypeTreeNode& node = child.GetNode();
        // A field with a negative size gives no fixed distance to the fields behind it, so the
        // position of m_Script cannot be computed.
        if (node.m_ByteSize < 0)
            return false;
        offset += static_cast<uint64_t>(node.m_ByteSize);
        // Padding follows the field that carries the flag: a 1-byte field at offset 12 ends at 13,
        // and the next field starts at 16.
        if ((node.m_MetaFlags & kTransferMetaFlagAlignBytes) != 0)
            offset = (offset + 3) & ~uint64_t(3);
    }
    if (!found || offset + 8 > entry.byteSize)
        return false;
    uint8_t bytes[8];
    // The entry still holds its start as stored, because ReadObjects adds the data offset only at
    // the end of its loop; that is why it is added here.
    ReadThroughCache(*m_File.m_Reader, bytes, static_cast<size_t>(static_cast<uint64_t>(m_File.m_BaseOffset) + entry.byteStart + m_DataOffset + offset), 8);
    int32_t fileIndex;
    int32_t localID;
    std::memcpy(&fileIndex, bytes, 4);
    std::memcpy(&localID, bytes + 4, 4);
    if (m_Swap)
    {
        fileIndex = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(fileIndex)));
        localID = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(localID)));
    }
    reference.fileIndex = fileIndex;
    reference.localID = localID;
    return true;
}

// Reads the object table and settles the type of each object. Up to version 16 the script index
// and stripped flag come with the objects, so objects that share a stored type can end up with
// different types in memory.
bool SerializedMetadataParser::ReadObjects()
{
    // Smallest size of an entry, leaving out alignment padding: id, start, size and type, then the
    // fields of the version. Version 17 gives 8 + 12 = 20 bytes, version 15 gives 20 + 2 + 2 + 1 =
    // 25. These conditions must stay in step with the reads in the loop.
    uint64_t minimumEntry = (m_Version >= 14 ? 8 : 4) + 12;
    if (m_Version < 16)
        minimumEntry += 2;
    if (m_Version < 11)
        minimumEntry += 2;
    if (m_Version >= 11 && m_Version <= 16)
        minimumEntry += 2;
    if (m_Version == 15 || m_Version == 16)
        minimumEntry += 1;
    int32_t objectCount = 0;
    if (!ReadCount(objectCount, minimumEntry))
        return false;
    m_File.m_Objects.reserve(static_cast<size_t>(objectCount));
    // Checks that the reservation really took place before the loop starts to append.
    if (m_File.m_Objects.capacity() < static_cast<size_t>(objectCount))
        return false;

    // The stored types whose first object has already set their stripped flag and script type.
    dynamic_array<uint8_t> typeSeen(MemoryLabel::TempAlloc);
    typeSeen.resize_initialized(m_File.m_Types.size(), 0);
    // Taken before the loop, since FindOrAddType can append types while objects are read.
    const size_t storedTypeCount = m_File.m_Types.size();

    for (int32_t i = 0; i < objectCount; ++i)
    {
        SerializedObjectEntry entry{};
        // From version 14 ids are 64 bits wide and aligned to four bytes; before that they are 32
        // bits wide, unaligned, and widened with their sign.
        if (m_Version >= 14)
        {
            if (!AlignFromStart() || !Read(entry.localID))
                return false;
        }
        else
        {
            int32_t localID;
            if (!Read(localID))
                return false;
            entry.localID = localID;
        }
        uint32_t storedType = 0;
        if (!Read(entry.byteStart) || !Read(entry.byteSize) || !Read(storedType))
            return false;
        int16_t classID = -1;
        int16_t scriptTypeIndex = -1;
        uint8_t stripped = 0;
        if (m_Version < 16 && !Read(classID))
            return false;
        if (m_Version < 11 && !Skip(2))
            return false;
        if (m_Version >= 11 && m_Version <= 16 && !Read(scriptTypeIndex))
            return false;
        if ((m_Version == 15 || m_Version == 16) && !Read(stripped))
            return false;

        // Lookups rely on the stored order.
        if (!m_File.m_Objects.empty() && entry.localID <= m_File.m_Objects.back().localID)
            return false;

        int typeIndex;
        if (m_Version >= 16)
        {
            // Compared with the stored count, not the current size, so that an object cannot name
            // a type appended during this loop.
            if (storedType >= storedTypeCount)
                return false;
            typeIndex = static_cast<int>(storedType);
        }
        else
        {
            auto found = m_TypeIDToIndex.find(static_cast<int32_t>(storedType));
            if (found == m_TypeIDToIndex.end())
                return false;
            typeIndex = found->second;
            SerializedType& type = m_File.m_Types[static_cast<size_t>(typeIndex)];
            // A type of class -1 takes the class of its first object. If that object has class 50,
            // the type becomes 50, and a later object of class 60 under the same stored id is
            // split off below.
            if (type.classID == -1)
            {
                type.classID = classID;
                type.type = Object::TypeRecordForClassID(classID);
                // With the comparison turned off, ReadObject does not run CompareWithCurrent for
                // this type; while its result stays at -1, a stored tree leads to the converting
                // reader.
                type.compareOnLoad = 0;
            }
            else if (type.classID != classID)
            {
                typeIndex = m_File.FindOrAddType(classID, stripped, scriptTypeIndex, typeIndex);
                // Indexed afresh because FindOrAddType may have grown the list, which can leave
                // the reference taken above dangling.
                m_File.m_Types[static_cast<size_t>(typeIndex)].compareOnLoad = 0;
            }
        }

        if (m_Version <= 16)
        {
            // Index of the stored type whose first object sets its flags (split-off types have none).
            const SerializedType& current = m_File.m_Types[static_cast<size_t>(typeIndex)];
            if (m_Version < 11 && current.classID == ClassID::kVortanBehaviour)
            {
                ScriptTypeReference reference;
                if (!ExtractScriptReference(current, entry, reference))
                {
                    ErrorString("Script extraction failure");
                    return false;
                }
                // Below version 11 the script list is built here, one entry for each distinct
                // reference, in the order the objects bring them up.
                scriptTypeIndex = static_cast<int16_t>(m_File.FindOrAddScriptType(reference));
            }
            // The first object of a stored type sets its flags and later ones are measured against
            // them. Split-off types got their flags when they were added and lie beyond typeSeen,
            // so the range test must come first.
            if (static_cast<size_t>(typeIndex) < storedTypeCount && typeSeen[static_cast<size_t>(typeIndex)] == 0)
            {
                typeSeen[static_cast<size_t>(typeIndex)] = 1;
                m_File.m_Types[static_cast<size_t>(typeIndex)].stripped = stripped;
                m_File.m_Types[static_cast<size_t>(typeIndex)].scriptTypeIndex = scriptTypeIndex;
            }
            const SerializedType& type = m_File.m_Types[static_cast<size_t>(typeIndex)];
            // A differing stripped flag rejects the whole file, while a differing script index
            // only gives the object another type.
            if (type.stripped != stripped)
            {
                ErrorString(Format("Invalid serialized file. File: \"%s\"", m_File.GetPathName().c_str()));
                return false;
            }
            // If the first object set script index 0 and this one has 1, a type of the same class
            // with script 1 is added, and the next object with 1 finds it again.
            if (type.scriptTypeIndex != scriptTypeIndex)
                typeIndex = m_File.FindOrAddType(type.classID, stripped, scriptTypeIndex, typeIndex);
        }
        entry.typeIndex = static_cast<uint32_t>(typeIndex);

        // Summed in 64 bits so that large 32-bit values cannot wrap around the bound. The limit of
        // 0xFFFFFFFF also keeps the cast back to 32 bits exact.
        const uint64_t start = static_cast<uint64_t>(entry.byteStart) + m_DataOffset;
        const uint64_t end = start + entry.byteSize;
        if (end > 0xFFFFFFFFull || end > m_ObjectBound)
            return false;
        // From here on the start includes the data offset, so readers add only the base offset.
        entry.byteStart = static_cast<uint32_t>(start);
        m_File.m_Objects.push_back(entry);
    }
    return true;
}

// Walks the block strictly front to back; sections carry no positions of their own, so each one
// must consume exactly its bytes for the next to be found.
bool SerializedMetadataParser::Parse()
{
    core::string engineVersion;
    if (m_Version >= 7)
        ReadString(&engineVersion);
    if (m_Version >= 8)
    {
        if (!Read(m_File.m_BuildTarget))
            return false;
        if (m_File.m_BuildTarget != kSerializedFileBuildTarget)
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is not "
                               "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                               "target platform that it is used by.\nFile's Build target is: %d\n",
                               m_File.m_BuildTarget));
            return false;
        }
    }
    // Versions below 13 store no flag and are treated as having type trees.
    m_File.m_HasTypeTrees = 1;
    if (m_Version >= 13 && !Read(m_File.m_HasTypeTrees))
        return false;

    // Smallest size of a type record. Version 17 with trees gives 4 + 1 + 2 + 16 + 8 = 31 bytes;
    // the script id is not counted because only some types have one.
    uint64_t minimumType = 4;
    if (m_Version >= 16)
        minimumType += 1;
    if (m_Version >= 17)
        minimumType += 2;
    if (m_Version >= 13)
        minimumType += 16;
    if (m_File.m_HasTypeTrees)
        minimumType += 8;
    int32_t typeCount = 0;
    if (!ReadCount(typeCount, minimumType))
        return false;
    m_File.m_Types.resize_initialized(static_cast<size_t>(typeCount), SerializedType());
    if (m_File.m_Types.size() != static_cast<size_t>(typeCount))
        return false;
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t storedTypeID = 0;
        if (!ReadType(m_File.m_Types[static_cast<size_t>(i)], storedTypeID))
            return false;
        // Keeps the first index when a stored id occurs twice, since emplace does not replace an
        // existing key.
        if (m_Version < 16)
            m_TypeIDToIndex.emplace(storedTypeID, i);
    }
    // These versions hold four bytes here that are not used; without the skip the object count
    // would be read from them.
    if (m_Version >= 7 && m_Version <= 13 && !Skip(4))
        return false;

    if (!ReadObjects())
        return false;

    // Without type trees the data can be read only with the layout of this build, hence the
    // version must match. Files without objects, files with trees and builtin resource files are
    // exempt.
    const bool builtin = (m_File.m_Options & kTransferBuiltinResourcesFile) != 0;
    if (!m_File.m_Objects.empty() && !m_File.m_HasTypeTrees && !builtin && !EngineVersionMatches(engineVersion))
    {
        ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                           m_File.GetPathName().c_str(), kTavixVersionString, engineVersion.c_str()));
        return false;
    }

    if (m_Version >= 11)
    {
        int32_t scriptCount = 0;
        // An entry takes 4 + 8 bytes from version 14 and 4 + 4 before it; padding is left out of
        // the minimum.
        if (!ReadCount(scriptCount, m_Version >= 14 ? 12 : 8))
            return false;
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            ScriptTypeReference reference;
            if (!Read(reference.fileIndex))
                return false;
            if (m_Version >= 14)
            {
                if (!AlignFromStart() || !Read(reference.localID))
                    return false;
            }
            else
            {
                int32_t localID;
                if (!Read(localID))
                    return false;
                reference.localID = localID;
            }
            m_File.m_ScriptTypes.push_back(reference);
        }
    }
    // A type naming a script reference the list does not hold would be read outside the list.
    for (const SerializedType& type : m_File.m_Types)
    {
        if (type.scriptTypeIndex < -1 || (type.scriptTypeIndex >= 0 && static_cast<size_t>(type.scriptTypeIndex) >= m_File.m_ScriptTypes.size()))
            return false;
    }

    // Smallest size of an external entry: from version 6, two strings of at least a terminator
    // plus 16 bytes of guid and 4 of type, 22 in total.
    uint64_t minimumExternal = 1;
    if (m_Version >= 5)
        minimumExternal += 20;
    if (m_Version >= 6)
        minimumExternal += 1;
    int32_t externalCount = 0;
    if (!ReadCount(externalCount, minimumExternal))
        return false;
    m_File.m_Externals.reserve(static_cast<size_t>(externalCount));
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier identifier;
        // The string is dropped, but reading it moves the cursor to the guid.
        if (m_Version >= 6)
            ReadString(nullptr);
        if (m_Version >= 5 && (!ReadWords(identifier.guid) || !Read(identifier.type)))
            return false;
        ReadString(&identifier.path);
        m_File.m_Externals.push_back(identifier);
    }
    if (m_Version >= 5)
        ReadString(nullptr);
    m_File.m_EngineVersion = engineVersion;
    return true;
}

// Compares the stored tree with one generated from the live object and keeps the answer: -1 not
// compared yet, 0 same layout, 1 different. A type without a stored tree counts as different. The
// first object passed in decides for the later ones of this type.
int SerializedType::CompareWithCurrent(Object& object, TransferOptions options)
{
    if (compareResult != -1)
        return compareResult;
    TypeTree current(MemoryLabel::TypeTree);
    GenerateTypeTree(object, current, options | kTransferBuildTreeForComparison);
    compareResult = typeTree != nullptr && IsSameTypeTree(typeTree->Root(), current.Root()) ? 0 : 1;
    return compareResult;
}

SerializedFile::SerializedFile()
    : m_Types(MemoryLabel::DynamicArray), m_Objects(MemoryLabel::Serialization), m_ScriptTypes(MemoryLabel::DynamicArray),
      m_Externals(LabelAllocator<FileIdentifier>(MemoryLabel::Serialization))
{
}

// The file owns its reader, the resource images and one tree per type. Two types must therefore
// not share a tree, or it would be deleted twice.
SerializedFile::~SerializedFile()
{
    if (m_Reader != nullptr)
        TAVIX_DELETE(m_Reader, MemoryLabel::File);
    for (ResourceImage* image : m_ResourceImages)
    {
        if (image != nullptr)
            TAVIX_DELETE(image, MemoryLabel::Serialization);
    }
    for (SerializedType& type : m_Types)
    {
        if (type.typeTree != nullptr)
            TAVIX_DELETE(type.typeTree, MemoryLabel::TypeTree);
    }
}

SerializedFile* CreateSerializedFile()
{
    return TAVIX_NEW(SerializedFile, MemoryLabel::Serialization);
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference.
    // Acquire-release order makes the writes of other releasing threads visible before the
    // deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::Serialization);
}

// Empty until a reader has been set, so error messages can call it at any stage.
core::string SerializedFile::GetPathName() const
{
    return m_Reader != nullptr ? m_Reader->GetPathName() : core::string();
}

// A null image array is allowed; otherwise it must hold three entries, which may be null. The
// images now belong to this file and are deleted with it.
int SerializedFile::Open(const core::string& path, ResourceImage* const* resourceImages, size_t cacheBlockSize, int /*cacheBlockCount*/,
                         TransferOptions options, int64_t baseOffset, int64_t size)
{
    for (int slot = 0; resourceImages != nullptr && slot < 3; ++slot)
        m_ResourceImages[slot] = resourceImages[slot];
    return OpenFromReader(TAVIX_NEW(FileCacherRead, MemoryLabel::File, path, cacheBlockSize), options, baseOffset, size);
}

// Takes ownership of the reader even when opening fails. The reader must have been allocated under
// the File memory label, because the destructor deletes it under that label.
int SerializedFile::OpenFromReader(CacheReaderBase* reader, TransferOptions options, int64_t baseOffset, int64_t size)
{
    m_Reader = reader;
    m_BaseOffset = baseOffset;
    m_Options = options | kTransferSerializedFileObject;
    // Provisional: ReadHeader replaces this value with the byte order recorded in the file.
    m_Swap = (m_Options & kTransferSwapEndianess) != 0 ? 1 : 0;
    return ReadHeader(baseOffset, size);
}

// Checks the header, locates the metadata and runs the parser. A version newer than this build
// knows has its own result code; the other failures share kOpenInvalid.
int SerializedFile::ReadHeader(int64_t baseOffset, int64_t size)
{
    const uint64_t length = m_Reader->GetFileLength();
    // The sign is tested before the cast, which would turn a negative offset into a huge one.
    if (baseOffset < 0 || static_cast<uint64_t>(baseOffset) > length)
        return kOpenInvalid;
    const uint64_t readable = length - static_cast<uint64_t>(baseOffset);
    // A negative size means up to the end, and a larger one is cut down. For a file of 1000 bytes
    // and base offset 200, sizes -1 and 900 both give 800.
    m_Size = size < 0 ? readable : std::min<uint64_t>(static_cast<uint64_t>(size), readable);
    if (m_Size < kSerializedFileHeaderSize)
        return kOpenInvalid;

    uint8_t bytes[kSerializedFileHeaderSize];
    ReadThroughCache(*m_Reader, bytes, static_cast<size_t>(baseOffset), sizeof(bytes));
    SerializedFileHeader header;
    header.metadataSize = FromBigEndian(bytes);
    header.fileSize = FromBigEndian(bytes + 4);
    header.version = FromBigEndian(bytes + 8);
    header.dataOffset = FromBigEndian(bytes + 12);
    header.endianess = bytes[16];
    m_Version = header.version;

    if (header.metadataSize == 0xFFFFFFFFu || header.version == 1)
        return kOpenInvalid;
    if (header.version > kSerializedFileNewestVersion)
        return kOpenNewerVersion;

    uint64_t metadataStart;
    uint64_t metadataSize;
    uint64_t objectBound;
    uint32_t dataOffset;
    uint8_t endianess;
    // Versions below 9 keep the metadata at the end, led by the byte-order byte. With file size
    // 1000 and metadata size 200, that byte is at 800, the metadata covers 801 to 999, and objects
    // must end by 800.
    if (header.version < 9)
    {
        // The metadata size includes the byte-order byte, so zero is refused; otherwise the
        // subtraction of one below would wrap.
        if (header.metadataSize == 0 || header.metadataSize > header.fileSize || header.fileSize > m_Size)
            return kOpenInvalid;
        const uint64_t endianessAt = static_cast<uint64_t>(header.fileSize) - header.metadataSize;
        ReadThroughCache(*m_Reader, &endianess, static_cast<size_t>(baseOffset + static_cast<int64_t>(endianessAt)), 1);
        metadataStart = endianessAt + 1;
        metadataSize = header.metadataSize - 1;
        objectBound = endianessAt;
        dataOffset = 0;
    }
    else
    {
        if (header.fileSize < header.dataOffset || header.fileSize > m_Size || header.fileSize == 0 || header.fileSize == 0xFFFFFFFFu)
            return kOpenInvalid;
        endianess = header.endianess;
        metadataStart = kSerializedFileHeaderSize;
        metadataSize = header.metadataSize;
        objectBound = header.fileSize;
        dataOffset = header.dataOffset;
        // The metadata is read in one piece: it must lie inside the file before anything is allocated for it.
        if (metadataStart + metadataSize > header.fileSize)
            return kOpenInvalid;
    }
    // Only 0 and 1 are accepted; 1 makes the parser and the object readers swap bytes.
    if (endianess > 1)
        return kOpenInvalid;
    m_Swap = endianess;

    dynamic_array<uint8_t> metadata(MemoryLabel::Serialization);
    metadata.resize_uninitialized(static_cast<size_t>(metadataSize), true);
    // The size is confirmed before the buffer is filled, since the parser takes its end from it.
    if (metadata.size() != metadataSize)
        return kOpenInvalid;
    if (metadataSize != 0)
        ReadThroughCache(*m_Reader, metadata.data(), static_cast<size_t>(static_cast<uint64_t>(baseOffset) + metadataStart), metadata.size());

    SerializedMetadataParser parser(*this, metadata.data(), metadata.data() + metadata.size(), m_Swap != 0, dataOffset, objectBound);
    if (!parser.Parse())
        return kOpenInvalid;
    // Needs the complete tables: it follows type, script and external indices that Parse has
    // checked or filled.
    PostProcessTypes();
    return kOpenSucceeded;
}

// Returns null for an unknown id. The pointer leads into the object table, which does not change
// after opening.
const SerializedObjectEntry* SerializedFile::FindEntry(int64_t localID) const
{
    // Written files mostly number their objects consecutively: try the slot the id would have then.
    if (!m_Objects.empty())
    {
        // Unsigned subtraction lets one comparison cover both ends: with first id 1, id 5 tries
        // slot 4, while id 0 wraps to a huge slot and falls through to the search. The id in the
        // slot is still compared, as gaps in the numbering shift the entries.
        const uint64_t slot = static_cast<uint64_t>(localID) - static_cast<uint64_t>(m_Objects[0].localID);
        if (slot < m_Objects.size() && m_Objects[static_cast<size_t>(slot)].localID == localID)
            return &m_Objects[static_cast<size_t>(slot)];
    }
    const SerializedObjectEntry* found = std::lower_bound(
        m_Objects.begin(), m_Objects.end(), localID, [](const SerializedObjectEntry& entry, int64_t id) { return entry.localID < id; });
    return found != m_Objects.end() && found->localID == localID ? found : nullptr;
}

// Null has two meanings here: the id is not in the file, or its class has no type record.
const TypeRecord* SerializedFile::GetTypeRecord(int64_t localID) const
{
    const SerializedObjectEntry* entry = FindEntry(localID);
    return entry != nullptr ? m_Types[entry->typeIndex].type : nullptr;
}

// Leaves the outputs untouched when the id is unknown. An object without a script gets file index
// -1 and local id 0.
bool SerializedFile::GetObjectCreationInfo(int64_t localID, int32_t& classID, const TypeRecord*& typeRecord,
                                           ScriptTypeReference& script, MemoryLabel& label) const
{
    const SerializedObjectEntry* entry = FindEntry(localID);
    if (entry == nullptr)
        return false;
    const SerializedType& type = m_Types[entry->typeIndex];
    classID = type.classID;
    typeRecord = type.type;
    script = type.scriptTypeIndex >= 0 ? m_ScriptTypes[static_cast<size_t>(type.scriptTypeIndex)] : ScriptTypeReference{-1, 0};
    label = m_ObjectLabel;
    return true;
}

// Appends to ids without clearing them, in ascending order within this file. Objects whose class
// has no record or no factory are left out.
void SerializedFile::CollectCreatableObjectIDs(dynamic_array<int64_t>& ids) const
{
    ids.reserve(ids.size() + m_Objects.size());
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        const TypeRecord* type = m_Types[entry.typeIndex].type;
        if (type != nullptr && type->factory != nullptr)
            ids.push_back(entry.localID);
    }
}

// Returns the index of a matching type or appends one. A template supplies the tree and hash for a
// new type, and an existing type is reused only when there is no template or the template has the
// requested class. Appending can move the list, so callers must not use older references into it
// afterwards.
int SerializedFile::FindOrAddType(int32_t classID, uint8_t stripped, int16_t scriptTypeIndex, int templateIndex)
{
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& type = m_Types[i];
        if (type.classID == classID && type.stripped == stripped && type.scriptTypeIndex == scriptTypeIndex &&
            (templateIndex < 0 || m_Types[static_cast<size_t>(templateIndex)].classID == classID))
            return static_cast<int>(i);
    }
    SerializedType added;
    added.classID = classID;
    added.type = Object::TypeRecordForClassID(classID);
    added.stripped = stripped;
    added.scriptTypeIndex = scriptTypeIndex;
    if (templateIndex >= 0)
    {
        const SerializedType& source = m_Types[static_cast<size_t>(templateIndex)];
        if (!IsZeroHash(source.typeHash))
        {
            // A deep copy, since each type deletes its own tree.
            if (source.typeTree != nullptr)
                added.typeTree = TAVIX_NEW(TypeTree, MemoryLabel::TypeTree, *source.typeTree);
            std::memcpy(added.typeHash, source.typeHash, sizeof(added.typeHash));
        }
    }
    // From here the new entry owns the copied tree; the source reference ended with its block,
    // before the list can move.
    m_Types.push_back(added);
    return static_cast<int>(m_Types.size() - 1);
}

// Linear search that keeps references unique, so equal scripts give equal indices and their
// objects can share a type.
int SerializedFile::FindOrAddScriptType(const ScriptTypeReference& reference)
{
    for (size_t i = 0; i < m_ScriptTypes.size(); ++i)
    {
        if (m_ScriptTypes[i] == reference)
            return static_cast<int>(i);
    }
    m_ScriptTypes.push_back(reference);
    return static_cast<int>(m_ScriptTypes.size() - 1);
}

// Moves objects of certain stored classes to the class that loads them here. The new type has no
// script and uses the old one as template, so the data is still described by the stored tree if
// that was copied.
void SerializedFile::PostProcessTypes()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        const SerializedType& type = m_Types[entry.typeIndex];
        int32_t retyped = 0;
        switch (type.classID)
        {
        case ClassID::kVortanBehaviour:
            if (type.scriptTypeIndex >= 0)
            {
                const ScriptTypeReference& script = m_ScriptTypes[static_cast<size_t>(type.scriptTypeIndex)];
                // File indices into the externals count from 1: index 1 is m_Externals[0]. Both
                // bounds are tested before the list is read.
                if (script.fileIndex >= 1 && static_cast<size_t>(script.fileIndex) <= m_Externals.size() && script.localID == 12000)
                {
                    const FileIdentifier& external = m_Externals[static_cast<size_t>(script.fileIndex - 1)];
                    const bool defaultResourcesGuid = external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0;
                    if (defaultResourcesGuid || external.path == "library/tavix default resources")
                        retyped = 218;
                }
            }
            break;
        case 241: retyped = 240; break;
        case 243: retyped = 273; break;
        case 245: retyped = 272; break;
        case 1012: retyped = 1011; break;
        default: break;
        }
        if (retyped != 0)
            entry.typeIndex = static_cast<uint32_t>(FindOrAddType(retyped, type.stripped, -1, static_cast<int>(entry.typeIndex)));
    }
}

// Fills an existing object from its stored bytes. For an unknown id it returns with the object and
// storedTypeTree untouched and converted set to false.
void SerializedFile::ReadObject(int64_t localID, int mode, bool persistent, const TypeTree** storedTypeTree, bool* converted, Object& object)
{
    if (converted != nullptr)
        *converted = false;
    const SerializedObjectEntry* entry = FindEntry(localID);
    if (entry == nullptr)
        return;
    SerializedType& type = m_Types[entry->typeIndex];
    // The comparison runs at most once per type, at its first loaded object, because its result is
    // kept in the type.
    if (m_HasTypeTrees && type.compareOnLoad && type.compareResult == -1)
        type.CompareWithCurrent(object, m_Options);

    TransferOptions options = m_Options | kTransferFileRelativeReferences;
    if (m_Swap)
        options |= kTransferSwapEndianess;
    if (mode == 1)
        options |= kReadObjectMode1;
    object.SetIsPersistent(persistent);

    const size_t start = static_cast<size_t>(static_cast<uint64_t>(m_BaseOffset) + entry->byteStart);
    const size_t size = entry->byteSize;
    size_t read = 0;
    bool mismatch = false;
    // A result of 0 means the layouts agree and the faster direct readers will do. Both 1 and -1
    // lead to conversion, so a type whose comparison is turned off is still read through its
    // stored tree.
    if (type.typeTree != nullptr && type.compareResult != 0)
    {
        ConvertingBinaryReader reader;
        reader.Init(type.typeTree->Root(), start, size, options, object.GetMemoryLabel());
        reader.GetCachedReader().InitRead(*m_Reader, start, size);
        // Fields that the stored tree does not have should start from their reset values, not from
        // what the object held before.
        object.Reset();
        // The stored tree's root is the object itself: entered first, so its fields are found below it.
        const TypeRecord* record = object.GetType();
        reader.TransferRoot(object, record != nullptr ? record->className : "");
        read = reader.GetCachedReader().End() - start;
        // Only reading past the end counts as a mismatch here, while the direct readers below must
        // consume exactly the stored size.
        mismatch = read > size;
        if (converted != nullptr)
            *converted = true;
    }
    else if (m_Swap)
    {
        SwappingStreamReader reader(options, object.GetMemoryLabel());
        reader.GetCachedReader().InitRead(*m_Reader, start, size);
        object.VirtualTransfer(reader);
        // Asked separately, because a read beyond the object's range is an error whatever the
        // final position says.
        const bool overran = reader.GetCachedReader().IsOutOfBounds();
        read = reader.GetCachedReader().End() - start;
        mismatch = overran || read != size;
    }
    else
    {
        StreamReader reader(options, object.GetMemoryLabel());
        reader.GetCachedReader().InitRead(*m_Reader, start, size);
        object.VirtualTransfer(reader);
        const bool overran = reader.GetCachedReader().IsOutOfBounds();
        read = reader.GetCachedReader().End() - start;
        mismatch = overran || read != size;
    }
    if (mismatch)
        ReportSizeMismatch(type.classID, entry->byteSize, read, object);
    // The tree is lent, not handed over: it is deleted with this file, and it is null for a type
    // without one.
    if (storedTypeTree != nullptr)
        *storedTypeTree = type.typeTree;
    if ((m_Options & kTransferBuiltinResourcesFile) != 0)
        object.SetHideFlags(kBuiltinHideFlags);
}

// Only reports; the object keeps what was read. Script behaviours get their own message, as their
// layout depends on the script code and not on a builtin class.
void SerializedFile::ReportSizeMismatch(int classID, uint32_t expected, size_t read, Object& object)
{
    if (classID == ClassID::kVortanBehaviour)
    {
        ErrorStringObject(Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but "
                                 "expected %d bytes)\nDid you #ifdef TAVIX_EDITOR a section of your serialized properties in "
                                 "any of your scripts?",
                                 "script unknown or not yet loaded", static_cast<int>(read), static_cast<int>(expected)),
                          object.GetInstanceID());
        return;
    }
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    ErrorStringObject(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                             type != nullptr ? type->className : "", static_cast<int>(read), static_cast<int>(expected)),
                      object.GetInstanceID());
}
