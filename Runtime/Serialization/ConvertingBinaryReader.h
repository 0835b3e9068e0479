#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Serialization/TransferTraits.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

struct TypeRecord;

// A type that transfers itself declares `static constexpr bool kReadsAsPlainStream = true;` when its
// Transfer builds its layout and reads it from a stream (either byte order) with no code of its own
// for the converting reader: where such a type is stored in its own layout, the converting reader
// reads it as a plain stream.
template <class T>
concept ReadsItselfPlainly = requires { requires T::kReadsAsPlainStream; } && TransfersItself<T, TypeTreeBuilder> &&
                             TransfersItself<T, StreamReader> && TransfersItself<T, SwappingStreamReader>;

// Names compared as byte strings.
struct FieldNameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
struct FieldNamePair
{
    const char* first;
    const char* second;
};
struct FieldNamePairLess
{
    bool operator()(const FieldNamePair& a, const FieldNamePair& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

// Former names of fields: (class type name, current field name) -> the set of former names. The
// table keeps the text pointers it is given; they must outlive it (literals).
using FieldRenameSet = std::set<const char*, FieldNameLess, LabelAllocator<const char*>>;
using FieldRenameTable =
    std::map<FieldNamePair, FieldRenameSet, FieldNamePairLess, LabelAllocator<std::pair<const FieldNamePair, FieldRenameSet>>>;

// Addresses that mark the converting reader's own-layout questions among the steps of a plan, one
// per kind of question.
inline constexpr char kOwnLayoutSteps[3] = {};

// Reads an object whose stored layout (the stored type tree) differs from the running class. Each
// field the class asks for is looked up by name among the stored fields, under its current name or
// a registered former name, and read at the position the tree gives it; fields that are not stored
// keep their values, and fields stored under another type go through a registered conversion
// function, or keep their values when there is none. The search for the next field starts after the
// previous one, so fields read in stored order cost one comparison each. A field of a type that
// declares it reads as a plain stream (ReadsItselfPlainly), stored in that type's own layout, is read
// as one (ReadInOwnLayout); whether the layouts agree is asked once per stored node and type and kept
// with the stored tree.
//
// The lookups the first object of a type makes below a stored node are recorded and kept with the
// stored tree (ConvertingReadPlan); the next objects of that type under that node follow them (the
// stored child, the result, the conversion) while their transfer asks for the same fields, and go
// back to searching by name from the first field that differs. A plan is followed by comparing the
// addresses of the names and type names asked for: they must be texts that do not change while the
// tree lives (literals, class metadata), and so must a rename table given to the reader.
//
// Use: construct, Init, GetCachedReader().InitRead(source, start, size), TransferRoot (the root
// opened, the object's transfer, the root closed), GetCachedReader().End(). Stored counts are
// checked against the bytes left before anything is allocated; a count the data cannot hold
// reports the corrupt data (once) and reads as 0. Every position lies in the object's range or the
// cached reader refuses it. One thread at a time.
class ConvertingBinaryReader
{
public:
    // Reads the stored value at the current field's position into destination; answers true.
    using ConversionFunction = bool (*)(void* destination, ConvertingBinaryReader& reader);

    // BeginTransfer results.
    enum : int
    {
        kStoredAsOtherType = -1,
        kNotStored = 0,
        kEntered = 1,   // variable size or aligned: transfer the children
        kFixedSize = 2, // fixed size, no alignment: positioned reads, or one block
    };

    ConvertingBinaryReader();
    ConvertingBinaryReader(const ConvertingBinaryReader&) = delete;
    ConvertingBinaryReader& operator=(const ConvertingBinaryReader&) = delete;

    // storedRoot is the root of the stored tree of the object's type; the tree must outlive the
    // reader. start and size are the object's byte range in the source.
    void Init(TypeTreeIterator storedRoot, size_t start, size_t size, TransferOptions flags, MemoryLabel label);

    TransferOptions GetFlags() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return m_MemLabel; }
    CachedReader& GetCachedReader() { return Cache(); }
    bool IsSwapping() const { return (m_Flags & kTransferSwapEndianess) != 0; }

    // Per-reader former names, looked up before the global table; null for none. Not owned.
    void SetFieldRenameTable(const FieldRenameTable* table) { m_RenameTable = table; }
    // Whether fields stored in their type's own layout are read as a plain stream (on after Init);
    // off, every field goes through the tree.
    void SetOwnLayoutReads(bool enabled) { m_OwnLayoutReads = enabled; }

    // Enters the stored field `name` of the current node (see the results above); after any non-zero
    // result the caller ends the field with EndTransfer. For kStoredAsOtherType, *conversion (when
    // given) receives the conversion from the stored type to typeName, or null. matchAnyType accepts
    // any stored type name.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* conversion, bool matchAnyType);
    void EndTransfer();
    // Whether the last field was found and ended (BeginTransfer clears it).
    bool DidReadLastField() const { return m_FieldEnded; }
    // Enters the stored array `name` and reads its count; false when it is not stored or not an
    // array (count untouched). Elements are then entered with BeginTransfer("data", ...); finish
    // with EndArrayTransfer.
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool StoredVersionMatchesCurrent() const;
    bool StoredVersionEquals(int version) const { return StoredVersion() == version; }
    bool StoredVersionAtMost(int version) const { return StoredVersion() <= version; }
    // Replaces the requested type name of the current node (renames look it up as the class).
    void SetCurrentTypeName(const char* typeName);

    // Positions come from the stored tree: nothing to skip.
    void Align() {}

    // Reads data as the stored root ("Base" in stored trees of objects): an object through its
    // converting transfer, any other value through its Transfer.
    template <class T>
    void TransferRoot(T& data, const char* typeName, const char* rootName = "Base");

    // Reads one field of a class's Transfer (see TransferTraits.h).
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // Typeless data: the byte count (0 when not stored), then the bytes at the cursor.
    void TransferTypeless(uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(uint32_t byteCount, void* destination, TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferStreamingInfo(StreamingInfo& info, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // The current field's stored node and the byte position of its data.
    TypeTreeIterator GetCurrentStoredNode() const;
    size_t GetCurrentPosition() const
    {
        return static_cast<size_t>(m_Positions.empty() ? m_Start : m_Positions.back().position);
    }
    // The stored value of the current field (1, 2, 4 or 8 bytes), reversed under kTransferSwapEndianess.
    template <class T>
    T ReadStoredValue()
    {
        return ReadValueAt<T>(GetCurrentPosition());
    }

    // Reads the current field (entered with a positive result) as a plain stream when its stored
    // subtree is laid out as build(TypeTreeBuilder&) lays out the requested type, which also reads
    // it: read(reader) gets a StreamReader (a SwappingStreamReader for swapped data) at the field's
    // position. token identifies the requested type's layout: an address that lives as long as the
    // program. False, with nothing read, when the layouts differ (or after a bad read).
    template <class Build, class Read>
    bool ReadInOwnLayout(const void* token, Build&& build, Read&& read);
    // The same for all elements of an array from its first one on (entered, a counted array whose
    // elements are not padded after each): read(reader) reads them all.
    template <class Build, class Read>
    bool ReadElementsInOwnLayout(const void* token, Build&& build, Read&& read);
    // The same for the fields of the current node not asked for yet, from the next one to its last,
    // laid out as the children of the root build makes (build opens and closes that root). The node
    // counts as read to its end afterwards.
    template <class Build, class Read>
    bool ReadRemainingFieldsInOwnLayout(const void* token, Build&& build, Read&& read);

    // For a transfer that copies stored bytes itself: the field `name` of the current node, when the
    // plan of the node says it follows the field read last and holds one value of `size` bytes, or
    // (matchAnyType) is stored under typeName with a fixed length of `size` bytes, copied to
    // destination in stored byte order; the field then counts as read and ended. False, with nothing
    // read, otherwise: the caller enters the field.
    bool ReadPlannedBytes(const char* name, const char* typeName, bool matchAnyType, void* destination, size_t size);

    // For a caller that runs through the elements of a fixed-size array itself (after kFixedSize for
    // the first element): moves the current field to element `index`.
    void SetCurrentElement(size_t firstElementPosition, size_t elementSize, size_t index);

private:
    // Nodes are indices into the stored tree's node array. end: where the field's data ends (padding
    // included) once it is known without a walk, else -1.
    struct PositionRecord
    {
        size_t node;
        const char* typeName;
        int64_t position;
        int64_t end;
        int32_t version;
        int64_t scanPosition;
        size_t scanNode; // kNoNode when the node has no children
        bool scanNodeRead; // the scan node was read and ended: the next search starts after it
        int64_t scanNodeEnd; // the end of that node when it was known, else -1
        const ConvertingReadPlan* plan; // followed by the lookups below node; null: searched by name
        uint32_t planStep;             // the next step of plan
        int32_t recordFrom; // where this node's recorded lookups begin in m_RecordedSteps; -1: none
    };
    struct ArrayRecord
    {
        int64_t nextElement;
        int64_t cachedPosition;
        int64_t cachedIndex;
        int64_t count;
        size_t node;
    };

    template <class T>
    T ReadValueAt(size_t position)
    {
        static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        T value;
        if constexpr (sizeof(T) == 1)
        {
            const uint8_t bits = Cache().ReadUInt8(position);
            std::memcpy(&value, &bits, 1);
        }
        else if constexpr (sizeof(T) == 2)
        {
            uint16_t bits = Cache().ReadUInt16(position);
            if (IsSwapping())
                bits = __builtin_bswap16(bits);
            std::memcpy(&value, &bits, 2);
        }
        else if constexpr (sizeof(T) == 4)
        {
            uint32_t bits = Cache().ReadUInt32(position);
            if (IsSwapping())
                bits = __builtin_bswap32(bits);
            std::memcpy(&value, &bits, 4);
        }
        else
        {
            uint64_t bits = Cache().ReadUInt64(position);
            if (IsSwapping())
                bits = __builtin_bswap64(bits);
            std::memcpy(&value, &bits, 8);
        }
        return value;
    }

    // The cursor (see m_PlainStream).
    CachedReader& Cache() { return m_PlainStream.GetCachedReader(); }
    static constexpr size_t kNoNode = ~size_t(0);

    // Field and type names are short: an inline comparison beats a call.
    static bool SameText(const char* a, const char* b)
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
    // The type name a tree gives the elements (values or vectors) of a container of Element.
    template <class Element>
    static constexpr const char* ElementTypeName()
    {
        if constexpr (std::is_same_v<Element, Vector3f>)
            return "Vector3f";
        else
            return BasicTransferTypeName<Element>();
    }
    // Whether text is that name: compared with the name known at compile time in straight-line code.
    template <class Element>
    static bool IsElementTypeName(const char* text)
    {
        constexpr size_t kLength = std::char_traits<char>::length(ElementTypeName<Element>());
        // One comparison per character, the terminator's included; the first difference ends it,
        // so text is never read past its end.
        return [text]<size_t... kIndex>(std::index_sequence<kIndex...>) {
            return ((text[kIndex] == ElementTypeName<Element>()[kIndex]) && ...);
        }(std::make_index_sequence<kLength + 1>{});
    }
    // What RecordStep notes of a stored node (see ConvertingReadStep). Elements may also be stored
    // Vector3f values (x, y, z floats, unpadded): kStoredVector3fSize bytes.
    static constexpr uint8_t kStoredVector3fSize = 12;
    uint8_t StoredValueSize(size_t node) const;
    uint8_t StoredElementSize(size_t node) const;

    enum class OwnLayoutRead
    {
        kField,
        kElements,
        kRemainingFields,
    };
    using BuildLayoutFunction = void (*)(void* context, TypeTreeBuilder& builder);
    // The own-layout question of the current field answered by its record's plan where the plan
    // asks it next: 1 or 0 (the step followed), else -1 (CurrentHasOwnLayout decides). The same
    // tests CurrentHasOwnLayout makes before it follows a plan, without the call.
    [[gnu::always_inline]] int PlannedFieldLayoutAnswer(const void* token)
    {
        if (m_RunLast != nullptr || !m_OwnLayoutReads || m_Positions.empty() || m_Tree == nullptr || Cache().IsOutOfBounds() ||
            Cache().GetCacheReader() == nullptr)
            return -1;
        PositionRecord& current = m_Positions.back();
        const ConvertingReadPlan* plan = current.plan;
        if (plan == nullptr || current.planStep >= plan->stepCount)
            return -1;
        const ConvertingReadStep& step = plan->steps[current.planStep];
        if (step.name != static_cast<const char*>(token) || step.typeName != &kOwnLayoutSteps[static_cast<int>(OwnLayoutRead::kField)] ||
            step.found != current.node)
            return -1;
        ++current.planStep;
        return step.result == 1 ? 1 : 0;
    }
    // Whether the part `what` names is in the built layout; *start receives where it begins.
    bool CurrentHasOwnLayout(const void* token, BuildLayoutFunction build, void* context, OwnLayoutRead what, int64_t* start);
    // The locked block and the range go to stream (at start) and back, without a new lock.
    void BeginOwnLayoutRead(CachedReader& stream, int64_t start)
    {
        Cache().HandOver(stream);
        stream.SetPosition(static_cast<size_t>(start));
    }
    void EndOwnLayoutRead(CachedReader& stream, OwnLayoutRead what);
    template <class Build, class Read>
    bool ReadOwnLayout(const void* token, Build& build, Read& read, OwnLayoutRead what);

    int StoredVersion() const;
    void PushRecord(size_t node, const char* typeName, int64_t position);
    // The plan below node for the current key, or a recording of one (record.recordFrom).
    void AttachPlan(PositionRecord& record);
    // Keeps the lookups recorded for record with the tree; the record follows the kept plan from its start.
    const ConvertingReadPlan* PublishPlan(PositionRecord& record);
    // BeginTransfer for the step of the parent's plan that matched the request.
    int EnterPlannedField(const ConvertingReadStep& step, const char* typeName, ConversionFunction* conversion);
    void RecordStep(const char* name, const char* typeName, bool matchAnyType, size_t found, int result, ConversionFunction conversion);

    // The parent's next step when the transfer asks for it and its stored field follows the one read
    // last (or is the first); position receives where it starts. Null otherwise: BeginTransfer decides.
    [[gnu::always_inline]] const ConvertingReadStep* FollowingPlannedStep(const char* name, const char* typeName, bool matchAnyType, int64_t& position)
    {
        if (m_Positions.empty())
            return nullptr;
        PositionRecord& parent = m_Positions.back();
        const ConvertingReadPlan* plan = parent.plan;
        if (plan == nullptr || parent.planStep >= plan->stepCount || Cache().IsOutOfBounds())
            return nullptr;
        const ConvertingReadStep& step = plan->steps[parent.planStep];
        if (step.name != name || step.typeName != typeName || step.matchAnyType != (matchAnyType ? 1 : 0) || step.result <= 0)
            return nullptr;
        if (parent.scanNodeRead)
        {
            if (parent.scanNodeEnd < 0 || parent.scanNode == kNoNode || m_Plan[parent.scanNode].nextSibling != step.found)
                return nullptr;
            position = parent.scanNodeEnd;
        }
        else
        {
            if (parent.scanNode != step.found)
                return nullptr;
            position = parent.scanPosition;
        }
        return &step;
    }
    // What BeginTransfer and EndTransfer leave in the parent for a field that was read from position
    // to end by its step without a record.
    void EndPlannedField(const ConvertingReadStep& step, int64_t position, int64_t end)
    {
        PositionRecord& parent = m_Positions.back();
        ++parent.planStep;
        parent.scanNode = step.found;
        parent.scanPosition = position;
        parent.scanNodeRead = true;
        parent.scanNodeEnd = end;
        if (parent.end < 0 && m_Plan[step.found].nextSibling == kTypeTreeNoNode)
            parent.end = AlignAfter(parent.node, end);
        m_FieldEnded = true;
    }
    // A basic value, a string or array of basic values, or a record of fixed length in its own
    // layout, read by its step; false when the step does not describe it.
    template <class T>
    [[gnu::always_inline]] inline bool ReadPlannedField(T& data, const char* name, const char* typeName);
    // The run's next step when it is the one asked for.
    const ConvertingReadStep* NextRunStep(const char* name, const char* typeName) const
    {
        const ConvertingReadStep* next = m_RunNext;
        return next != nullptr && next->name == name && next->typeName == typeName ? next : nullptr;
    }
    void AdvanceRun(const ConvertingReadStep* step)
    {
        m_RunLast = step;
        m_RunNext = step->nextContinuesRun != 0 ? step + 1 : nullptr;
        m_FieldEnded = true;
    }
    // A basic value that is the run's next step, read at its offset; false when it is not.
    template <class T>
    [[gnu::always_inline]] bool ReadRunValue(T& data, const char* name, const char* typeName)
    {
        const ConvertingReadStep* next = NextRunStep(name, typeName);
        if (next == nullptr || next->valueSize != sizeof(T))
            return false;
        using Bits = std::conditional_t<sizeof(T) == 1, uint8_t, std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
        Bits bits;
        std::memcpy(&bits, m_RunBytes + next->runOffset, sizeof(T));
        if constexpr (sizeof(T) > 1)
        {
            if (IsSwapping())
                ReverseTransferBytes(bits);
        }
        if constexpr (std::is_same_v<T, bool>)
            data = bits != 0;
        else
            std::memcpy(&data, &bits, sizeof(T));
        AdvanceRun(next);
        return true;
    }
    // After the parent's step was read from position by ReadPlannedField: the run it begins, when
    // the run's bytes lie in the locked block; the run then ends the field. False otherwise.
    bool StartRun(const ConvertingReadStep& step, int64_t position);
    // The `size` bytes of a run at position: in the locked block, or, when they cross into the next
    // block, copied once into m_RunStaging; null when the range does not hold them all (the fields
    // then go the checked way, which reports where the data ends).
    [[gnu::always_inline]] const uint8_t* RunBytesAt(int64_t position, size_t size)
    {
        if (const uint8_t* bytes = Cache().BytesInBlockAt(static_cast<size_t>(position), size)) [[likely]]
            return bytes;
        return StageRunBytes(position, size);
    }
    const uint8_t* StageRunBytes(int64_t position, size_t size);
    // After a container step read from position to end: the run that goes on from its end, when
    // that part's bytes lie in the locked block; the run then ends the field. False otherwise.
    bool StartRunAfterContainer(const ConvertingReadStep& step, int64_t position, int64_t end);
    // The container the run's next step names, read where its count lies in the run; false, with
    // nothing read, when the step does not describe it or its elements are not in the locked block.
    template <class T>
    [[gnu::always_inline]] inline bool ReadRunContainer(T& data, const char* name, const char* typeName);
    // The container's size set to count; false when its memory could not be had (it is then empty).
    template <class T>
    bool ResizeContainer(T& data, size_t count);
    // Leaves the parent as the steps read in the run would have left it one by one; every other
    // use of the records comes after it.
    void SettleRun()
    {
        if (m_RunLast != nullptr)
            EndRun();
    }
    void EndRun();
    // Run offsets, value sizes and plain records of the steps of a plan below node.
    void CompileRuns(ConvertingReadStep* steps, size_t count) const;
    // data read as a plain stream from position, where the object's range holds its whole own layout.
    template <class T>
    void ReadPlainRecordAt(T& data, int64_t position);
    static size_t FromPlan(uint32_t node) { return node == kTypeTreeNoNode ? kNoNode : node; }
    size_t FirstChild(size_t node) const { return FromPlan(m_Plan[node].firstChild); }
    size_t NextSibling(size_t node) const { return FromPlan(m_Plan[node].nextSibling); }
    const char* NodeName(size_t node) const { return m_Plan[node].name; }
    int64_t AlignAfter(size_t node, int64_t position) const
    {
        return (m_Plan[node].metaFlags & kTransferMetaFlagAlignBytes) != 0 ? (position + 3) & ~int64_t(3) : position;
    }
    int64_t SkipNode(size_t node, int64_t position);
    // The least bytes the elements after the current one of each open array still take.
    int64_t BytesLaterElementsNeed() const;
    // Whether count elements of the node fit the bytes from position to the range end, less what
    // the open arrays' later elements need; reports the corrupt data when they do not.
    bool CountFitsData(size_t element, int64_t count, int64_t position);
    void ReportCorruptData();
    int64_t ElementPosition(size_t element, int64_t firstPosition);

    template <class T>
    static const char* TypeNameOf();
    template <class T>
    [[gnu::noinline]] void TransferField(T& data, const char* name, const char* typeName);
    // Reads a field already entered with a non-zero result of its own type.
    template <class T>
    void ReadEntered(T& data);
    template <class Container>
    void ReadElements(Container& data, int32_t count);
    // One block read of fixed-size basic elements; false when the stored size differs.
    template <class T>
    bool ReadBasicElements(T* elements, size_t count, size_t firstPosition, int32_t byteSize);

    TransferOptions m_Flags = 0;
    MemoryLabel m_MemLabel = MemoryLabel::Serialization;
    // The cursor lives in a plain stream reader of the same options, so that a record stored in its
    // own layout in this machine's byte order is read through it with no hand-over of the block.
    StreamReader m_PlainStream{0, MemoryLabel::Serialization};
    int64_t m_Start = 0;
    int64_t m_Size = 0;
    TypeTreeIterator m_StoredRoot;
    const TypeTree* m_Tree = nullptr;
    const TypeTreeNode* m_Nodes = nullptr; // the stored tree's nodes, m_NodeCount of them
    const TypeTreePlanNode* m_Plan = nullptr; // the stored tree's plan, as many nodes
    size_t m_NodeCount = 0;
    // The first records live in the reader: objects rarely nest deeper, so a reader made per object
    // allocates nothing for them.
    static constexpr size_t kInlinePositions = 16;
    static constexpr size_t kInlineArrays = 8;
    PositionRecord m_InlinePositions[kInlinePositions];
    ArrayRecord m_InlineArrays[kInlineArrays];
    dynamic_array<PositionRecord> m_Positions;
    dynamic_array<ArrayRecord> m_Arrays;
    bool m_FieldEnded = false;
    const FieldRenameTable* m_RenameTable = nullptr;
    bool m_OwnLayoutReads = true;
    const TypeTreePlan* m_TreePlan = nullptr;
    uint32_t m_TablesGeneration = 0;
    dynamic_array<ConvertingReadStep> m_RecordedSteps;
    // The run of the current record's plan being read (see ConvertingReadStep): the step read last
    // (null: no run), the next one when it continues the run, and where the run starts.
    const ConvertingReadStep* m_RunLast = nullptr;
    const ConvertingReadStep* m_RunNext = nullptr;
    const uint8_t* m_RunBytes = nullptr; // the run's stored bytes, in the locked block or staged
    int64_t m_RunPosition = 0;
    int64_t m_RunContainerStart = 0; // where the container read last in the run starts
    // A run's bytes that cross a block boundary, copied (see RunBytesAt).
    static constexpr size_t kRunStagingBytes = 128;
    uint8_t m_RunStaging[kRunStagingBytes];
};

// Former field names. The global table lives from the init pass to cleanup; classes register from
// their class-initialisation callbacks. Texts are kept, not copied (literals).
void RegisterFieldRename(const char* classTypeName, const char* formerFieldName, const char* currentFieldName);
// The set for (class, current field) in table (null: none), or null.
const FieldRenameSet* FindFieldRenames(const FieldRenameTable* table, const char* classTypeName, const char* currentFieldName);
// Null outside the init pass .. cleanup span when nothing was registered.
const FieldRenameTable* GetGlobalFieldRenameTable();

// Conversions from a stored type to a requested type; set or replace. Texts are kept (literals).
void RegisterConversion(const char* storedTypeName, const char* requestedTypeName, ConvertingBinaryReader::ConversionFunction function);
// Null when none is registered.
ConvertingBinaryReader::ConversionFunction FindConversion(const char* storedTypeName, const char* requestedTypeName);
// The built-in conversions between the numeric types and from class ids to type records.
void RegisterDefaultConversions();
// The engine class record a stored class id names (a placeholder for an id without a class), null for
// none. The object model installs it when it makes its type registry; until then every id reads as no
// type.
using ClassIDTypeLookup = const TypeRecord* (*)(int classID);
void SetClassIDTypeLookup(ClassIDTypeLookup lookup);
void ClearConversions();
// Changes with every registration or clearing of former names or conversions.
uint32_t GetConvertingTablesGeneration();

// ---------------------------------------------------------------------------------------------

// Arrays the converting reader reads: dynamic_array and std::vector.
template <class T>
struct IsConvertingArray : std::false_type
{
};
template <class T>
struct IsConvertingArray<dynamic_array<T>> : std::true_type
{
};
template <class T, class Allocator>
struct IsConvertingArray<std::vector<T, Allocator>> : std::true_type
{
};

template <class T>
const char* ConvertingBinaryReader::TypeNameOf()
{
    if constexpr (BasicTransferValue<T>)
        return BasicTransferTypeName<T>();
    else if constexpr (std::is_same_v<T, core::string>)
        return "string";
    else if constexpr (std::is_same_v<T, Vector3f>)
        return "Vector3f";
    else if constexpr (IsConvertingArray<T>::value)
        return "vector";
    else if constexpr (std::is_same_v<T, const TypeRecord*>)
        return "Type*"; // filled from a stored class id by a conversion
    else
        return TransferTypeName<T>();
}

template <class Build, class Read>
bool ConvertingBinaryReader::ReadOwnLayout(const void* token, Build& build, Read& read, OwnLayoutRead what)
{
    using BuildType = std::remove_reference_t<Build>;
    const BuildLayoutFunction thunk = [](void* context, TypeTreeBuilder& builder) { (*static_cast<BuildType*>(context))(builder); };
    int64_t start = 0;
    const int planned = what == OwnLayoutRead::kField ? PlannedFieldLayoutAnswer(token) : -1;
    if (planned == 0)
        return false;
    if (planned == 1)
        start = m_Positions.back().position;
    else if (!CurrentHasOwnLayout(token, thunk, const_cast<void*>(static_cast<const void*>(&build)), what, &start))
        return false;
    if (IsSwapping())
    {
        SwappingStreamReader stream(m_Flags, m_MemLabel);
        BeginOwnLayoutRead(stream.GetCachedReader(), start);
        read(stream);
        EndOwnLayoutRead(stream.GetCachedReader(), what);
    }
    else
    {
        StreamReader stream(m_Flags, m_MemLabel);
        BeginOwnLayoutRead(stream.GetCachedReader(), start);
        read(stream);
        EndOwnLayoutRead(stream.GetCachedReader(), what);
    }
    return true;
}

template <class Build, class Read>
bool ConvertingBinaryReader::ReadInOwnLayout(const void* token, Build&& build, Read&& read)
{
    return ReadOwnLayout(token, build, read, OwnLayoutRead::kField);
}

template <class Build, class Read>
bool ConvertingBinaryReader::ReadElementsInOwnLayout(const void* token, Build&& build, Read&& read)
{
    return ReadOwnLayout(token, build, read, OwnLayoutRead::kElements);
}

template <class Build, class Read>
bool ConvertingBinaryReader::ReadRemainingFieldsInOwnLayout(const void* token, Build&& build, Read&& read)
{
    return ReadOwnLayout(token, build, read, OwnLayoutRead::kRemainingFields);
}

// One address per type: the identity of its own layout.
template <class T>
inline constexpr char kOwnLayoutToken = 0;

template <class T>
void ConvertingBinaryReader::TransferRoot(T& data, const char* typeName, const char* rootName)
{
    if (BeginTransfer(rootName, typeName, nullptr, true) == kNotStored)
        return;
    if constexpr (requires { data.VirtualTransfer(*this); })
        data.VirtualTransfer(*this);
    else
        ReadEntered(data);
    EndTransfer();
}

template <class T>
void ConvertingBinaryReader::Transfer(T& data, const char* name, TransferMetaFlags)
{
    if constexpr (std::is_same_v<T, StreamingInfo>)
        TransferStreamingInfo(data, name);
    else if constexpr (BasicTransferValue<T> && sizeof(T) <= 8)
    {
        // The run's next value is read here, in the caller's transfer; anything else is a call.
        if (!ReadRunValue(data, name, TypeNameOf<T>()))
            TransferField(data, name, TypeNameOf<T>());
    }
    else
        TransferField(data, name, TypeNameOf<T>());
}

template <class T>
void ConvertingBinaryReader::TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags)
{
    TransferField(data, name, typeName);
}

template <class T>
bool ConvertingBinaryReader::ReadPlannedField(T& data, const char* name, const char* typeName)
{
    int64_t position = 0;
    if constexpr (BasicTransferValue<T> && sizeof(T) <= 8)
    {
        if (ReadRunValue(data, name, typeName))
            return true;
        SettleRun();
        const ConvertingReadStep* step = FollowingPlannedStep(name, typeName, false, position);
        if (step == nullptr || step->valueSize != sizeof(T))
            return false;
        if constexpr (std::is_same_v<T, bool>)
            data = ReadValueAt<uint8_t>(static_cast<size_t>(position)) != 0;
        else
            data = ReadValueAt<T>(static_cast<size_t>(position));
        if (step->continuesRun == 0 && step->nextContinuesRun != 0 && StartRun(*step, position))
            return true;
        EndPlannedField(*step, position, AlignAfter(step->found, position + static_cast<int64_t>(sizeof(T))));
        return true;
    }
    else if constexpr (ReadsItselfPlainly<T> && TransfersItself<T, ConvertingBinaryReader>)
    {
        if (const ConvertingReadStep* next = NextRunStep(name, typeName); next != nullptr && next->plainToken == &kOwnLayoutToken<T>)
        {
            ReadPlainRecordAt(data, m_RunPosition + next->runOffset);
            AdvanceRun(next);
            return true;
        }
        SettleRun();
        const ConvertingReadStep* step = FollowingPlannedStep(name, typeName, false, position);
        if (step == nullptr || step->plainToken != &kOwnLayoutToken<T> || !m_OwnLayoutReads)
            return false;
        const int32_t size = m_Plan[step->found].byteSize;
        if (!Cache().HoldsBytesAt(static_cast<size_t>(position), static_cast<size_t>(size)))
            return false;
        ReadPlainRecordAt(data, position);
        if (step->continuesRun == 0 && step->nextContinuesRun != 0 && StartRun(*step, position))
            return true;
        EndPlannedField(*step, position, AlignAfter(step->found, position + size));
        return true;
    }
    else if constexpr (std::is_same_v<T, core::string> || IsConvertingArray<T>::value)
    {
        using Element = typename T::value_type;
        constexpr bool kBasicElements = BasicTransferValue<Element> && !std::is_same_v<Element, bool> && sizeof(Element) <= 8;
        constexpr bool kVectorElements = std::is_same_v<Element, Vector3f> && sizeof(Vector3f) == kStoredVector3fSize;
        if constexpr (kBasicElements || kVectorElements)
        {
            if (ReadRunContainer(data, name, typeName))
                return true;
            SettleRun();
            const ConvertingReadStep* step = FollowingPlannedStep(name, typeName, IsConvertingArray<T>::value, position);
            if (step == nullptr || step->elementSize != sizeof(Element))
                return false;
            // Container, "Array", "size", "data": the elements' stored type must be the one asked for.
            const size_t array = step->found + 1;
            const size_t element = array + 2;
            if (!IsElementTypeName<Element>(m_Plan[element].typeName))
                return false;
            int32_t count = static_cast<int32_t>(ReadValueAt<uint32_t>(static_cast<size_t>(position)));
            const int64_t first = position + 4;
            if (count != 0 && !CountFitsData(element, count, first))
                count = 0;
            const size_t size = static_cast<size_t>(count);
            // The count fits the data: every element is read (a failed read yields zeros).
            const bool made = ResizeContainer(data, size);
            if (made && size != 0)
            {
                if constexpr (kVectorElements)
                    ReadBasicElements(reinterpret_cast<float*>(data.data()), size * 3, static_cast<size_t>(first), static_cast<int32_t>(sizeof(float)));
                else
                    ReadBasicElements(data.data(), size, static_cast<size_t>(first), static_cast<int32_t>(sizeof(Element)));
            }
            const int64_t arrayEnd = AlignAfter(array, first + count * static_cast<int64_t>(sizeof(Element)));
            const int64_t end = AlignAfter(step->found, arrayEnd);
            if (step->nextContinuesRun != 0 && StartRunAfterContainer(*step, position, end))
                return true;
            EndPlannedField(*step, position, end);
            return true;
        }
    }
    else
    {
        SettleRun();
    }
    return false;
}

template <class T>
bool ConvertingBinaryReader::ResizeContainer(T& data, size_t count)
{
    using Element = typename T::value_type;
    if constexpr (std::is_same_v<T, dynamic_array<Element>>)
    {
        if (data.data() == nullptr)
            data.set_label(m_MemLabel);
        data.resize_uninitialized(count, true);
        if (data.size() != count)
        {
            data.clear(); // the memory manager reported the failed allocation
            return false;
        }
    }
    else
    {
        data.clear();
        data.resize(count);
    }
    return true;
}

template <class T>
bool ConvertingBinaryReader::ReadRunContainer(T& data, const char* name, const char* typeName)
{
    using Element = typename T::value_type;
    const ConvertingReadStep* next = NextRunStep(name, typeName);
    if (next == nullptr || next->runContainer == 0 || next->elementSize != sizeof(Element) ||
        next->matchAnyType != (IsConvertingArray<T>::value ? 1 : 0))
        return false;
    const size_t array = next->found + 1;
    const size_t element = array + 2;
    if (!IsElementTypeName<Element>(m_Plan[element].typeName))
        return false;
    // The count lies in the run's bytes; the elements must lie in the object's range (in the locked
    // block, or read across blocks), else the field goes the checked way.
    uint32_t count;
    std::memcpy(&count, m_RunBytes + next->runOffset, sizeof(count));
    if (IsSwapping())
        count = __builtin_bswap32(count);
    const int64_t position = m_RunPosition + next->runOffset;
    const int64_t first = position + 4;
    const size_t bytes = static_cast<size_t>(count) * sizeof(Element);
    const uint8_t* elements = Cache().BytesInBlockAt(static_cast<size_t>(first), bytes);
    if (static_cast<int32_t>(count) < 0 || (elements == nullptr && !Cache().HoldsBytesAt(static_cast<size_t>(first), bytes)))
        return false;
    // Inside an array's element the bytes its later elements need are no count's to claim: the
    // checked way refuses them.
    if (count != 0 && !m_Arrays.empty() && static_cast<int64_t>(bytes) > m_Start + m_Size - first - BytesLaterElementsNeed())
        return false;
    if constexpr (std::is_same_v<T, core::string>)
    {
        // The characters copied as they are assigned: no fill before the copy.
        if (elements != nullptr)
            data.assign(reinterpret_cast<const char*>(elements), count);
        else if (ResizeContainer(data, count) && count != 0)
        {
            Cache().SetPosition(static_cast<size_t>(first));
            Cache().Read(data.data(), bytes);
        }
    }
    else if (ResizeContainer(data, count) && count != 0)
    {
        if (elements != nullptr)
            std::memcpy(data.data(), elements, bytes);
        else
        {
            Cache().SetPosition(static_cast<size_t>(first));
            Cache().Read(data.data(), bytes);
        }
        if constexpr (std::is_same_v<Element, Vector3f>)
        {
            if (IsSwapping())
            {
                float* values = reinterpret_cast<float*>(data.data());
                for (size_t i = 0; i < size_t{count} * 3; ++i)
                    ReverseTransferBytes(values[i]);
            }
        }
        else if constexpr (sizeof(Element) > 1)
        {
            if (IsSwapping())
            {
                for (Element& value : data)
                    ReverseTransferBytes(value);
            }
        }
    }
    const int64_t end = AlignAfter(next->found, AlignAfter(array, first + static_cast<int64_t>(bytes)));
    m_RunLast = next;
    m_RunNext = nullptr;
    m_RunContainerStart = position;
    m_FieldEnded = true;
    if (next->nextContinuesRun != 0 && (next->runNeedsAlignedStart == 0 || (end & 3) == 0))
    {
        if (const uint8_t* after = RunBytesAt(end, next->runBytes))
        {
            m_RunBytes = after;
            m_RunNext = next + 1;
        }
    }
    m_RunPosition = end;
    return true;
}

template <class T>
void ConvertingBinaryReader::ReadPlainRecordAt(T& data, int64_t position)
{
    if (IsSwapping())
    {
        SwappingStreamReader stream(m_Flags, m_MemLabel);
        BeginOwnLayoutRead(stream.GetCachedReader(), position);
        data.Transfer(stream);
        stream.GetCachedReader().HandOver(Cache());
    }
    else
    {
        Cache().SetPosition(static_cast<size_t>(position));
        data.Transfer(m_PlainStream);
    }
}

template <class T>
void ConvertingBinaryReader::TransferField(T& data, const char* name, const char* typeName)
{
    if (ReadPlannedField(data, name, typeName))
        return;
    ConversionFunction conversion = nullptr;
    // The container node of an array may be named after any container: its elements decide.
    const int result = BeginTransfer(name, typeName, &conversion, IsConvertingArray<T>::value);
    if (result == kNotStored)
        return;
    if (result > 0)
        ReadEntered(data);
    else if (conversion != nullptr)
        conversion(&data, *this);
    EndTransfer();
}

template <class T>
void ConvertingBinaryReader::ReadEntered(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        data = ReadStoredValue<uint8_t>() != 0;
    }
    else if constexpr (BasicTransferValue<T>)
    {
        data = ReadStoredValue<T>();
    }
    else if constexpr (std::is_same_v<T, Vector3f>)
    {
        Transfer(data.x, "x");
        Transfer(data.y, "y");
        Transfer(data.z, "z");
    }
    else if constexpr (TransfersItself<T, ConvertingBinaryReader>)
    {
        if constexpr (ReadsItselfPlainly<T>)
        {
            const auto build = [&data](TypeTreeBuilder& builder) {
                builder.BeginTransfer("Base", "", &data, kNoTransferMetaFlags);
                data.Transfer(builder);
                builder.EndTransfer();
            };
            const auto read = [&data](auto& stream) { data.Transfer(stream); };
            if (ReadInOwnLayout(&kOwnLayoutToken<T>, build, read))
                return;
        }
        data.Transfer(*this);
    }
    else if constexpr (std::is_same_v<T, core::string> || IsConvertingArray<T>::value)
    {
        // The container node holds the array node "Array": count, then the elements "data"
        // (characters for a string).
        int32_t count = 0;
        if (BeginArrayTransfer("Array", "Array", count))
        {
            ReadElements(data, count);
            EndArrayTransfer();
        }
    }
    else if constexpr (std::is_same_v<T, const TypeRecord*>)
    {
        // Only conversions from stored class ids fill a type.
    }
    else
    {
        static_assert(sizeof(T) == 0, "ConvertingBinaryReader cannot read this type");
    }
}

template <class Container>
void ConvertingBinaryReader::ReadElements(Container& data, int32_t count)
{
    using Element = typename Container::value_type;
    const size_t size = static_cast<size_t>(count);
    if constexpr (std::is_same_v<Container, dynamic_array<Element>>)
    {
        if (data.data() == nullptr)
            data.set_label(m_MemLabel);
        data.resize_initialized(size, Element(), true);
        if (data.size() != size)
        {
            data.clear(); // the memory manager reported the failed allocation
            return;
        }
    }
    else
    {
        data.clear();
        data.resize(size);
    }
    if (size == 0)
        return;

    ConversionFunction conversion = nullptr;
    int result = BeginTransfer("data", TypeNameOf<Element>(), &conversion, false);
    if (result == kNotStored)
        return;
    if constexpr (TransfersItself<Element, ConvertingBinaryReader> && ReadsItselfPlainly<Element>)
    {
        // Elements in their own layout: one stream read for all of them.
        const auto build = [&data](TypeTreeBuilder& builder) {
            builder.BeginTransfer("Base", "", &data[0], kNoTransferMetaFlags);
            data[0].Transfer(builder);
            builder.EndTransfer();
        };
        const auto read = [&data, size](auto& stream) {
            for (size_t i = 0; i < size; ++i)
                data[i].Transfer(stream);
        };
        if (result > 0 && ReadElementsInOwnLayout(&kOwnLayoutToken<Element>, build, read))
        {
            EndTransfer();
            return;
        }
    }
    if (result == kFixedSize)
    {
        // Every element lies at first + i * byte size: no walk, one EndTransfer.
        const size_t firstPosition = GetCurrentPosition();
        const int32_t byteSize = GetCurrentStoredNode().GetNode().m_ByteSize;
        bool done = false;
        if constexpr (BasicTransferValue<Element> && !std::is_same_v<Element, bool>)
            done = ReadBasicElements(data.data(), size, firstPosition, byteSize);
        for (size_t i = 0; i < size && !done && !Cache().IsOutOfBounds(); ++i)
        {
            SetCurrentElement(firstPosition, static_cast<size_t>(byteSize), i);
            ReadEntered(data[i]);
        }
        EndTransfer();
        return;
    }
    for (size_t i = 0;;)
    {
        if (result > 0)
            ReadEntered(data[i]);
        else if (conversion != nullptr)
            conversion(&data[i], *this);
        EndTransfer();
        if (++i == size || Cache().IsOutOfBounds())
            return;
        result = BeginTransfer("data", TypeNameOf<Element>(), &conversion, false);
    }
}

template <class T>
bool ConvertingBinaryReader::ReadBasicElements(T* elements, size_t count, size_t firstPosition, int32_t byteSize)
{
    if (byteSize != static_cast<int32_t>(sizeof(T)))
        return false;
    Cache().SetPosition(firstPosition);
    Cache().Read(elements, count * sizeof(T));
    if constexpr (sizeof(T) > 1)
    {
        if (IsSwapping())
        {
            for (size_t i = 0; i < count; ++i)
                ReverseTransferBytes(elements[i]);
        }
    }
    return true;
}
