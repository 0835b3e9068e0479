#include "Runtime/Serialization/ConvertingBinaryReader.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
constexpr size_t kInitialStackCapacity = 64;
constexpr TransferMetaFlags kAlignmentFlags = kTransferMetaFlagAlignBytes | kTransferMetaFlagAnyChildUsesAlignBytes;

// A node whose stored length is its byte size and that is never padded.
bool IsFixedSizeWithoutAlignment(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlags & kAlignmentFlags) == 0;
}

// Field and type names are short: an inline comparison beats a call.
bool SameText(const char* a, const char* b)
{
    while (*a == *b)
    {
        if (*a == '\0')
            return true;
        ++a;
        ++b;
    }
    return false;
}

bool IsInRenameSet(const FieldRenameSet* set, const char* name)
{
    return set != nullptr && set->find(name) != set->end();
}
} // namespace

ConvertingBinaryReader::ConvertingBinaryReader() : m_Positions(MemoryLabel::TempAlloc), m_Arrays(MemoryLabel::TempAlloc)
{
    m_Positions.reserve(kInitialStackCapacity);
    m_Arrays.reserve(kInitialStackCapacity);
}

void ConvertingBinaryReader::Init(TypeTreeIterator storedRoot, size_t start, size_t size, TransferOptions flags, MemoryLabel label)
{
    m_StoredRoot = storedRoot;
    m_Tree = storedRoot.GetTypeTree();
    m_Nodes = m_Tree != nullptr ? m_Tree->GetNodes().data() : nullptr;
    m_NodeCount = m_Tree != nullptr ? m_Tree->GetNodeCount() : 0;
    if (storedRoot.GetNodeIndex() >= m_NodeCount)
        m_StoredRoot = TypeTreeIterator();
    m_Start = static_cast<int64_t>(start);
    m_Size = static_cast<int64_t>(size);
    m_Flags = flags;
    m_MemLabel = label;
    m_Positions.clear();
    m_Arrays.clear();
    m_FieldEnded = false;
    m_RenameTable = nullptr;
}

size_t ConvertingBinaryReader::FirstChild(size_t node) const
{
    const size_t next = node + 1;
    return next < m_NodeCount && m_Nodes[next].m_Depth == m_Nodes[node].m_Depth + 1 ? next : kNoNode;
}

size_t ConvertingBinaryReader::NextSibling(size_t node) const
{
    const uint8_t depth = m_Nodes[node].m_Depth;
    for (size_t i = node + 1; i < m_NodeCount; ++i)
    {
        if (m_Nodes[i].m_Depth <= depth)
            return m_Nodes[i].m_Depth == depth ? i : kNoNode;
    }
    return kNoNode;
}

void ConvertingBinaryReader::PushRecord(size_t node, const char* typeName, int64_t position)
{
    // Filled in place: a record built aside and copied in stalls on the copy.
    m_Positions.resize_uninitialized(m_Positions.size() + 1);
    PositionRecord& record = m_Positions.back();
    record.node = node;
    record.typeName = typeName;
    record.position = position;
    record.version = 1;
    record.scanPosition = position;
    record.scanNode = FirstChild(node);
    record.scanNodeRead = false;
}

// Plan:
// 1. The first field is the root: it is the stored root, whatever its name.
// 2. Search the current node's children forward from where the last search ended, then (under the
//    current name or a former one) from the first child; every child passed adds its stored length.
// 3. An array element is located arithmetically when elements have a fixed size, else by walking
//    from the last element located.
// 4. Push the field's record; compare the stored type with the requested one.
int ConvertingBinaryReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction* conversion, bool matchAnyType)
{
    if (conversion != nullptr)
        *conversion = nullptr;
    m_FieldEnded = false;
    if (m_StoredRoot.IsNull())
        return kNotStored;

    if (m_Positions.empty())
    {
        if (std::strcmp(name, m_StoredRoot.Name()) != 0)
            ErrorString("name != m_OldBaseType.Name ()");
        PushRecord(m_StoredRoot.GetNodeIndex(), typeName, m_Start);
        return kEntered;
    }

    PositionRecord& parent = m_Positions.back();
    size_t found = kNoNode;
    int64_t position = parent.scanPosition;
    size_t child = parent.scanNode;
    if (parent.scanNodeRead && child != kNoNode)
    {
        // The field read last is not asked for again before its successors.
        position = SkipNode(child, position);
        child = NextSibling(child);
    }
    for (; child != kNoNode; child = NextSibling(child))
    {
        if (SameText(NodeName(child), name))
        {
            found = child;
            break;
        }
        position = SkipNode(child, position);
    }
    if (found == kNoNode)
    {
        const FieldRenameSet* local = FindFieldRenames(m_RenameTable, parent.typeName, name);
        const FieldRenameSet* global = FindFieldRenames(GetGlobalFieldRenameTable(), parent.typeName, name);
        position = parent.position;
        for (size_t child = FirstChild(parent.node); child != kNoNode; child = NextSibling(child))
        {
            const char* childName = NodeName(child);
            if (SameText(childName, name) || IsInRenameSet(local, childName) || IsInRenameSet(global, childName))
            {
                found = child;
                break;
            }
            position = SkipNode(child, position);
        }
        if (found == kNoNode)
            return kNotStored;
    }
    parent.scanNode = found;
    parent.scanPosition = position;
    parent.scanNodeRead = false;

    if (m_Nodes[parent.node].m_IsArray != 0 && found != parent.node + 1)
        position = ElementPosition(found, position);

    PushRecord(found, typeName, position);

    const TypeTreeNode& stored = m_Nodes[found];
    const char* storedType = m_Tree->GetString(stored.m_TypeNameOffset);
    if (matchAnyType || SameText(storedType, typeName))
        return IsFixedSizeWithoutAlignment(stored) ? kFixedSize : kEntered;
    if (conversion != nullptr)
        *conversion = FindConversion(storedType, typeName);
    return kStoredAsOtherType;
}

// Element k of the current array (k: its next element index). Fixed-size elements are k sizes
// after the first; others are walked from the last element located when k is not before it.
int64_t ConvertingBinaryReader::ElementPosition(size_t element, int64_t firstPosition)
{
    ArrayRecord fallback{0, -1, std::numeric_limits<int32_t>::max()};
    ArrayRecord& array = m_Arrays.empty() ? fallback : m_Arrays.back();
    const int64_t index = array.nextElement;
    array.nextElement = index + 1;

    const TypeTreeNode& node = m_Nodes[element];
    if (IsFixedSizeWithoutAlignment(node))
        return firstPosition + index * node.m_ByteSize;

    int64_t position = firstPosition;
    int64_t walked = 0;
    if (index >= array.cachedIndex)
    {
        position = array.cachedPosition;
        walked = array.cachedIndex;
    }
    for (; walked < index && !m_Cache.IsOutOfBounds(); ++walked)
        position = SkipNode(element, position);
    array.cachedIndex = index;
    array.cachedPosition = position;
    return position;
}

void ConvertingBinaryReader::EndTransfer()
{
    if (!m_Positions.empty())
    {
        const size_t ended = m_Positions.back().node;
        m_Positions.pop_back();
        // Elements of an array are all named "data": the search for the next one starts at it.
        if (!m_Positions.empty())
        {
            PositionRecord& parent = m_Positions.back();
            if (parent.scanNode == ended && m_Nodes[parent.node].m_IsArray == 0)
                parent.scanNodeRead = true;
        }
    }
    m_FieldEnded = true;
}

bool ConvertingBinaryReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kNotStored)
        return false;
    const PositionRecord array = m_Positions.back();
    if (m_Nodes[array.node].m_IsArray == 0)
    {
        // Reading a field of another kind as an array would misplace every element.
        EndTransfer();
        return false;
    }

    int32_t stored = 0;
    ConversionFunction conversion = nullptr;
    const int sizeResult = BeginTransfer("size", "int", &conversion, false);
    if (sizeResult > 0)
        stored = ReadStoredValue<int32_t>();
    else if (sizeResult == kStoredAsOtherType && conversion != nullptr)
        conversion(&stored, *this);
    if (sizeResult != kNotStored)
        EndTransfer();

    const size_t first = FirstChild(array.node);
    const size_t element = first != kNoNode ? NextSibling(first) : kNoNode;
    if (stored != 0 && (element == kNoNode || !CountFitsData(element, stored, array.position + 4)))
        stored = 0;
    m_Arrays.push_back(ArrayRecord{0, -1, std::numeric_limits<int32_t>::max()});
    count = stored;
    return true;
}

void ConvertingBinaryReader::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

// The least number of bytes the node's data can take (padding counts as nothing).
int64_t ConvertingBinaryReader::MinimumStoredSize(size_t node) const
{
    const TypeTreeNode& record = m_Nodes[node];
    if (record.m_ByteSize != -1 && (record.m_MetaFlags & kTransferMetaFlagAnyChildUsesAlignBytes) == 0)
        return std::max<int64_t>(record.m_ByteSize, 0);
    if (record.m_IsArray != 0)
        return 4;
    int64_t size = 0;
    for (size_t child = FirstChild(node); child != kNoNode; child = NextSibling(child))
        size += MinimumStoredSize(child);
    return size;
}

bool ConvertingBinaryReader::CountFitsData(size_t element, int64_t count, int64_t position)
{
    // Every element takes at least one byte here: a count of empty elements is not believed either.
    const int64_t elementSize = std::max<int64_t>(MinimumStoredSize(element), 1);
    const int64_t bytesLeft = std::max<int64_t>(m_Start + m_Size - position, 0);
    if (count >= 0 && count <= bytesLeft / elementSize)
        return true;
    ReportCorruptData();
    return false;
}

void ConvertingBinaryReader::ReportCorruptData()
{
    // No range holds SIZE_MAX more bytes: the cached reader reports the corrupt data (once) and
    // refuses every later read that leaves its block.
    m_Cache.ValidateReadSize(std::numeric_limits<size_t>::max());
}

// Adds the node's stored length to position: its byte size when fixed, else its children (for an
// array: the stored count times the element), then the padding after it.
int64_t ConvertingBinaryReader::SkipNode(size_t node, int64_t position)
{
    const TypeTreeNode& record = m_Nodes[node];
    if (record.m_ByteSize != -1 && (record.m_MetaFlags & kTransferMetaFlagAnyChildUsesAlignBytes) == 0)
    {
        position += std::max<int32_t>(record.m_ByteSize, 0);
    }
    else if (record.m_IsArray != 0)
    {
        const int32_t count = static_cast<int32_t>(ReadValueAt<uint32_t>(static_cast<size_t>(position)));
        position += 4;
        const size_t first = FirstChild(node);
        const size_t element = first != kNoNode ? NextSibling(first) : kNoNode;
        if (count != 0 && element != kNoNode && CountFitsData(element, count, position))
        {
            const TypeTreeNode& elementRecord = m_Nodes[element];
            if (IsFixedSizeWithoutAlignment(elementRecord))
            {
                position += count * static_cast<int64_t>(elementRecord.m_ByteSize);
            }
            else
            {
                for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
                    position = SkipNode(element, position);
            }
        }
    }
    else
    {
        for (size_t child = FirstChild(node); child != kNoNode && !m_Cache.IsOutOfBounds(); child = NextSibling(child))
            position = SkipNode(child, position);
    }
    if ((record.m_MetaFlags & kTransferMetaFlagAlignBytes) != 0)
        position = (position + 3) & ~int64_t(3);
    return position;
}

void ConvertingBinaryReader::SetVersion(int version)
{
    if (!m_Positions.empty())
        m_Positions.back().version = version;
}

int ConvertingBinaryReader::StoredVersion() const
{
    return m_Positions.empty() ? 1 : m_Nodes[m_Positions.back().node].m_Version;
}

bool ConvertingBinaryReader::StoredVersionMatchesCurrent() const
{
    return m_Positions.empty() || StoredVersion() == m_Positions.back().version;
}

void ConvertingBinaryReader::SetCurrentTypeName(const char* typeName)
{
    if (!m_Positions.empty())
        m_Positions.back().typeName = typeName;
}

TypeTreeIterator ConvertingBinaryReader::GetCurrentStoredNode() const
{
    return m_Positions.empty() ? TypeTreeIterator() : TypeTreeIterator(m_Tree, m_Positions.back().node);
}

size_t ConvertingBinaryReader::GetCurrentPosition() const
{
    return static_cast<size_t>(m_Positions.empty() ? m_Start : m_Positions.back().position);
}

void ConvertingBinaryReader::SetCurrentElement(size_t firstElementPosition, size_t elementSize, size_t index)
{
    if (m_Positions.empty())
        return;
    PositionRecord& current = m_Positions.back();
    current.position = static_cast<int64_t>(firstElementPosition + index * elementSize);
    current.scanPosition = current.position;
    current.scanNode = FirstChild(current.node);
    if (!m_Arrays.empty())
        m_Arrays.back().nextElement = static_cast<int64_t>(index + 1);
}

void ConvertingBinaryReader::TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, "TypelessData", count))
    {
        *byteCount = 0;
        return;
    }
    // The cursor stays right after the count, where the bytes begin.
    *byteCount = static_cast<uint32_t>(count);
    EndArrayTransfer();
}

void ConvertingBinaryReader::TransferTypelessData(uint32_t byteCount, void* destination, TransferMetaFlags)
{
    if (byteCount != 0 && destination != nullptr)
        m_Cache.Read(destination, byteCount);
}

void ConvertingBinaryReader::TransferStreamingInfo(StreamingInfo& info, const char* name, TransferMetaFlags)
{
    ConversionFunction conversion = nullptr;
    const int result = BeginTransfer(name, "StreamingInfo", &conversion, true);
    if (result == kNotStored)
        return;
    if (result == kStoredAsOtherType)
    {
        if (conversion != nullptr)
            conversion(&info, *this);
    }
    else
    {
        Transfer(info.offset, "offset");
        Transfer(info.size, "size");
        Transfer(info.path, "path");
    }
    EndTransfer();
}
