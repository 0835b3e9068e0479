#include "Runtime/Serialization/ConvertingBinaryReader.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
constexpr TransferMetaFlags kAlignmentFlags = kTransferMetaFlagAlignBytes | kTransferMetaFlagAnyChildUsesAlignBytes;

// A node whose stored length is its byte size and that is never padded.
bool IsFixedSizeWithoutAlignment(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlags & kAlignmentFlags) == 0;
}

// The byte size of a stored value that is read as one (1, 2, 4 or 8 bytes), else 0.
uint8_t ValueSizeOf(const TypeTreePlanNode& node)
{
    const bool value = node.firstChild == kTypeTreeNoNode && node.isArray == 0 && node.fixedLength != 0 &&
                       (node.byteSize == 1 || node.byteSize == 2 || node.byteSize == 4 || node.byteSize == 8);
    return value ? static_cast<uint8_t>(node.byteSize) : uint8_t(0);
}

bool IsInRenameSet(const FieldRenameSet* set, const char* name)
{
    return set != nullptr && set->find(name) != set->end();
}

bool IsOwnLayoutStep(const ConvertingReadStep& step)
{
    return step.typeName >= kOwnLayoutSteps && step.typeName < kOwnLayoutSteps + sizeof(kOwnLayoutSteps);
}

constexpr int64_t AlignedOffset(int64_t offset)
{
    return (offset + 3) & ~int64_t(3);
}
} // namespace

ConvertingBinaryReader::ConvertingBinaryReader()
    : m_Positions(m_InlinePositions, kInlinePositions, MemoryLabel::TempAlloc), m_Arrays(m_InlineArrays, kInlineArrays, MemoryLabel::TempAlloc),
      m_RecordedSteps(MemoryLabel::TempAlloc)
{
    // Deeper objects move the records to memory of their own.
    m_Positions.clear();
    m_Arrays.clear();
}

void ConvertingBinaryReader::Init(TypeTreeIterator storedRoot, size_t start, size_t size, TransferOptions flags, MemoryLabel label)
{
    m_StoredRoot = storedRoot;
    m_Tree = storedRoot.GetTypeTree();
    m_Nodes = m_Tree != nullptr ? m_Tree->GetNodes().data() : nullptr;
    m_Plan = nullptr;
    m_TreePlan = nullptr;
    m_NodeCount = 0;
    if (m_Tree != nullptr)
    {
        const TypeTreePlan& plan = m_Tree->GetPlan();
        m_TreePlan = &plan;
        m_Plan = plan.Nodes();
        m_NodeCount = plan.NodeCount(); // 0 when the plan could not be made: nothing is stored
    }
    if (storedRoot.GetNodeIndex() >= m_NodeCount)
        m_StoredRoot = TypeTreeIterator();
    m_Start = static_cast<int64_t>(start);
    m_Size = static_cast<int64_t>(size);
    m_Flags = flags;
    m_MemLabel = label;
    m_PlainStream.SetFlagsAndLabel(flags, label);
    m_Positions.clear();
    m_Arrays.clear();
    m_FieldEnded = false;
    m_RenameTable = nullptr;
    m_OwnLayoutReads = true;
    m_TablesGeneration = GetConvertingTablesGeneration();
    m_RecordedSteps.clear();
    m_RunLast = nullptr;
    m_RunNext = nullptr;
}

void ConvertingBinaryReader::PushRecord(size_t node, const char* typeName, int64_t position)
{
    // Filled in place: a record built aside and copied in stalls on the copy.
    m_Positions.resize_uninitialized(m_Positions.size() + 1);
    PositionRecord& record = m_Positions.back();
    record.node = node;
    record.typeName = typeName;
    record.position = position;
    const TypeTreePlanNode& plan = m_Plan[node];
    record.end = plan.fixedLength != 0 ? AlignAfter(node, position + std::max<int32_t>(plan.byteSize, 0)) : -1;
    record.version = 1;
    record.scanPosition = position;
    record.scanNode = FromPlan(plan.firstChild);
    record.scanNodeRead = false;
    record.scanNodeEnd = -1;
    record.plan = nullptr;
    record.planStep = 0;
    record.recordFrom = -1;
    // Arrays repeat their elements as often as the data says: only the elements get plans.
    if (plan.firstChild != kTypeTreeNoNode && plan.isArray == 0)
        AttachPlan(record);
}

void ConvertingBinaryReader::AttachPlan(PositionRecord& record)
{
    const uint64_t options = m_Flags | (m_OwnLayoutReads ? ConvertingReadPlan::kOwnLayoutReadsKey : 0);
    record.plan = m_TreePlan->FindReadPlan(record.node, record.typeName, m_RenameTable, m_TablesGeneration, options);
    if (record.plan == nullptr)
        record.recordFrom = static_cast<int32_t>(m_RecordedSteps.size());
}

const ConvertingReadPlan* ConvertingBinaryReader::PublishPlan(PositionRecord& record)
{
    // The steps after recordFrom are this record's: its children published theirs when they ended.
    const size_t from = static_cast<size_t>(record.recordFrom);
    const size_t count = m_RecordedSteps.size() - from;
    record.recordFrom = -1;
    const MemoryLabel label = m_Tree->GetMemoryLabel();
    static_assert(sizeof(ConvertingReadPlan) % alignof(ConvertingReadStep) == 0);
    void* memory = TAVIX_MALLOC(label, sizeof(ConvertingReadPlan) + count * sizeof(ConvertingReadStep));
    if (memory == nullptr)
    {
        m_RecordedSteps.resize_uninitialized(from);
        return nullptr;
    }
    ConvertingReadPlan* plan = static_cast<ConvertingReadPlan*>(memory);
    ConvertingReadStep* steps = reinterpret_cast<ConvertingReadStep*>(plan + 1);
    if (count != 0)
        std::memcpy(steps, m_RecordedSteps.data() + from, count * sizeof(ConvertingReadStep));
    CompileRuns(steps, count);
    plan->next = nullptr;
    plan->typeName = record.typeName;
    plan->renameTable = m_RenameTable;
    plan->generation = m_TablesGeneration;
    plan->options = m_Flags;
    plan->stepCount = static_cast<uint32_t>(count);
    plan->ownLayoutReads = m_OwnLayoutReads ? 1 : 0;
    plan->steps = steps;
    m_RecordedSteps.resize_uninitialized(from);
    return m_TreePlan->AddReadPlan(record.node, plan);
}

void ConvertingBinaryReader::RecordStep(const char* name, const char* typeName, bool matchAnyType, size_t found, int result,
                                        ConversionFunction conversion)
{
    m_RecordedSteps.push_back(ConvertingReadStep{name, typeName, conversion,
                                                 found == kNoNode ? kTypeTreeNoNode : static_cast<uint32_t>(found),
                                                 static_cast<int8_t>(result), static_cast<uint8_t>(matchAnyType ? 1 : 0),
                                                 found == kNoNode ? uint8_t(0) : StoredValueSize(found),
                                                 found == kNoNode ? uint8_t(0) : StoredElementSize(found),
                                                 static_cast<uint8_t>(found != kNoNode && SameText(m_Plan[found].typeName, typeName) ? 1 : 0)});
}

uint8_t ConvertingBinaryReader::StoredValueSize(size_t node) const
{
    return ValueSizeOf(m_Plan[node]);
}

// A container whose only child is the array of "size" (a four-byte int) and "data" (unpadded values).
uint8_t ConvertingBinaryReader::StoredElementSize(size_t node) const
{
    const TypeTreePlanNode& container = m_Plan[node];
    if (container.isArray != 0 || container.firstChild != node + 1 || node + 3 >= m_NodeCount)
        return 0;
    const TypeTreePlanNode& array = m_Plan[node + 1];
    const TypeTreePlanNode& size = m_Plan[node + 2];
    const TypeTreePlanNode& element = m_Plan[node + 3];
    if (array.isArray == 0 || !SameText(array.name, "Array") || array.nextSibling != kTypeTreeNoNode || array.firstChild != node + 2 || array.arrayElement != node + 3 ||
        !SameText(size.name, "size") || !SameText(size.typeName, "int") || ValueSizeOf(size) != 4 ||
        !SameText(element.name, "data") || element.nextSibling != kTypeTreeNoNode || (element.metaFlags & kTransferMetaFlagAlignBytes) != 0)
        return 0;
    if (element.firstChild == kTypeTreeNoNode)
        return ValueSizeOf(element);
    // A Vector3f: x, y and z, four-byte floats one after another.
    if (!SameText(element.typeName, "Vector3f") || element.fixedLength == 0 || element.byteSize != kStoredVector3fSize)
        return 0;
    static constexpr const char* kComponents[] = {"x", "y", "z"};
    uint32_t component = element.firstChild;
    for (const char* name : kComponents)
    {
        if (component == kTypeTreeNoNode)
            return 0;
        const TypeTreePlanNode& value = m_Plan[component];
        if (!SameText(value.name, name) || !SameText(value.typeName, "float") || ValueSizeOf(value) != 4 ||
            (value.metaFlags & kTransferMetaFlagAlignBytes) != 0)
            return 0;
        component = value.nextSibling;
    }
    return component == kTypeTreeNoNode ? kStoredVector3fSize : uint8_t(0);
}

// Each step that can be read without a record of its own (a value, or a plain record) and whose
// stored child starts a fixed distance after the previous such step's, with no other kind of step
// between them, continues that step's run.
void ConvertingBinaryReader::CompileRuns(ConvertingReadStep* steps, size_t count) const
{
    const uint64_t options = m_Flags | (m_OwnLayoutReads ? ConvertingReadPlan::kOwnLayoutReadsKey : 0);
    const auto readsAlone = [this, options](ConvertingReadStep& step) {
        step.continuesRun = 0;
        step.nextContinuesRun = 0;
        step.runNeedsAlignedStart = 0;
        step.runContainer = 0;
        step.runOffset = 0;
        step.runEnd = 0;
        step.runBytes = 0;
        step.plainToken = nullptr;
        if (step.found == kTypeTreeNoNode || step.result <= 0 || step.matchAnyType != 0 || IsOwnLayoutStep(step))
            return false;
        const TypeTreePlanNode& node = m_Plan[step.found];
        if (node.fixedLength == 0 || node.byteSize < 0)
            return false;
        if (step.valueSize != 0)
            return static_cast<int32_t>(step.valueSize) == node.byteSize;
        // A record whose first object read it whole as a plain stream, and nothing else.
        const ConvertingReadPlan* child = m_TreePlan->FindReadPlan(step.found, step.typeName, m_RenameTable, m_TablesGeneration, options);
        if (child == nullptr || child->stepCount != 1)
            return false;
        const ConvertingReadStep& question = child->steps[0];
        if (question.typeName != &kOwnLayoutSteps[static_cast<int>(OwnLayoutRead::kField)] || question.result != 1 || question.found != step.found)
            return false;
        step.plainToken = question.name;
        return true;
    };
    // A corrupt tree can claim sizes whose sum overflows 32 bits: offsets are summed in 64, and a run
    // only grows while it fits the stored data (beyond it no read could take it whole anyway).
    // A container of values read by its step (a string or an array of values or vectors): it may
    // continue a run, and the run goes on from its end.
    const auto readsAsContainer = [](const ConvertingReadStep& step) {
        return step.found != kTypeTreeNoNode && step.result > 0 && step.valueSize == 0 && step.elementSize != 0 && !IsOwnLayoutStep(step);
    };
    const int64_t limit = std::min<int64_t>(m_Size, std::numeric_limits<int32_t>::max());
    // The step that holds the bytes and the alignment of the part of the run read now: its first
    // step, or the container before the part.
    size_t runStart = 0;
    bool previousReadsAlone = false;
    for (size_t i = 0; i < count; ++i)
    {
        ConvertingReadStep& step = steps[i];
        const bool alone = readsAlone(step);
        const bool container = !alone && readsAsContainer(step);
        if (!alone && !container)
        {
            previousReadsAlone = false;
            continue;
        }
        const TypeTreePlanNode& node = m_Plan[step.found];
        const bool alignsAfter = alone && (node.metaFlags & kTransferMetaFlagAlignBytes) != 0;
        // What of the step lies in the run's bytes: the value, or the container's count.
        const int64_t held = alone ? node.byteSize : int64_t{4};
        bool continues = false;
        bool aligned = false;
        int64_t offset = 0;
        if (previousReadsAlone && steps[i - 1].found < step.found)
        {
            // Every stored child from the previous step's (or from the end of the container before)
            // to this one has a fixed length.
            const bool afterContainer = steps[i - 1].runContainer != 0;
            offset = afterContainer ? 0 : steps[i - 1].runOffset;
            uint32_t child = afterContainer ? m_Plan[steps[i - 1].found].nextSibling : steps[i - 1].found;
            while (child != step.found && child != kTypeTreeNoNode && m_Plan[child].fixedLength != 0 &&
                   m_Plan[child].byteSize >= 0 && offset <= limit)
            {
                offset += m_Plan[child].byteSize;
                if ((m_Plan[child].metaFlags & kTransferMetaFlagAlignBytes) != 0)
                {
                    offset = AlignedOffset(offset);
                    aligned = true;
                }
                child = m_Plan[child].nextSibling;
            }
            const int64_t end = offset + held;
            continues = child == step.found && (alignsAfter ? AlignedOffset(end) : end) <= limit;
        }
        if (!continues)
        {
            runStart = i;
            offset = 0;
            aligned = false;
            if (alone && (alignsAfter ? AlignedOffset(node.byteSize) : node.byteSize) > limit)
            {
                // Larger than the data: read field by field, which refuses it.
                step.plainToken = nullptr;
                previousReadsAlone = false;
                continue;
            }
        }
        step.continuesRun = continues ? 1 : 0;
        if (continues)
            steps[i - 1].nextContinuesRun = 1;
        step.runOffset = static_cast<int32_t>(offset);
        int64_t end = offset + held;
        if (alignsAfter)
        {
            end = AlignedOffset(end);
            aligned = true;
        }
        step.runEnd = static_cast<int32_t>(end);
        if (continues)
        {
            // The run's bytes reach the end of this value (or count).
            ConvertingReadStep& first = steps[runStart];
            first.runBytes = static_cast<uint32_t>(offset + held);
            if (aligned)
                first.runNeedsAlignedStart = 1;
        }
        else if (alone)
        {
            step.runBytes = static_cast<uint32_t>(offset + held);
            if (aligned)
                step.runNeedsAlignedStart = 1;
        }
        if (container)
        {
            // The run goes on from the container's end: the part after it starts with no bytes.
            step.runContainer = 1;
            step.runBytes = 0;
            runStart = i;
        }
        previousReadsAlone = true;
    }
}

const uint8_t* ConvertingBinaryReader::StageRunBytes(int64_t position, size_t size)
{
    const size_t at = static_cast<size_t>(position);
    if (size > kRunStagingBytes || !Cache().HoldsBytesAt(at, size))
        return nullptr;
    Cache().SetPosition(at);
    Cache().Read(m_RunStaging, size);
    return m_RunStaging;
}

bool ConvertingBinaryReader::StartRun(const ConvertingReadStep& step, int64_t position)
{
    if (step.runNeedsAlignedStart != 0 && (position & 3) != 0)
        return false;
    const uint8_t* bytes = RunBytesAt(position, step.runBytes);
    if (bytes == nullptr)
        return false;
    m_RunBytes = bytes;
    m_RunPosition = position;
    m_RunLast = &step;
    m_RunNext = &step + 1;
    m_FieldEnded = true;
    return true;
}

bool ConvertingBinaryReader::ReadPlannedBytes(const char* name, const char* typeName, bool matchAnyType, void* destination, size_t size)
{
    if (!matchAnyType)
    {
        if (const ConvertingReadStep* next = NextRunStep(name, typeName); next != nullptr && next->valueSize == size)
        {
            std::memcpy(destination, m_RunBytes + next->runOffset, size);
            AdvanceRun(next);
            return true;
        }
    }
    SettleRun();
    int64_t position = 0;
    const ConvertingReadStep* step = FollowingPlannedStep(name, typeName, matchAnyType, position);
    if (step == nullptr)
        return false;
    const TypeTreePlanNode& stored = m_Plan[step->found];
    const bool value = !matchAnyType && step->valueSize == size;
    const bool whole = matchAnyType && step->result == kFixedSize && step->storedAsAsked != 0 && stored.fixedLength != 0 &&
                       stored.byteSize == static_cast<int32_t>(size);
    if (!value && !whole)
        return false;
    if (const uint8_t* bytes = Cache().BytesInBlockAt(static_cast<size_t>(position), size))
    {
        std::memcpy(destination, bytes, size);
    }
    else
    {
        Cache().SetPosition(static_cast<size_t>(position));
        Cache().Read(destination, size);
    }
    if (value && step->continuesRun == 0 && step->nextContinuesRun != 0 && StartRun(*step, position))
        return true;
    EndPlannedField(*step, position, AlignAfter(step->found, position + static_cast<int64_t>(size)));
    return true;
}

bool ConvertingBinaryReader::StartRunAfterContainer(const ConvertingReadStep& step, int64_t position, int64_t end)
{
    if (step.runNeedsAlignedStart != 0 && (end & 3) != 0)
        return false;
    const uint8_t* bytes = RunBytesAt(end, step.runBytes);
    if (bytes == nullptr)
        return false;
    m_RunBytes = bytes;
    m_RunPosition = end;
    m_RunContainerStart = position;
    m_RunLast = &step;
    m_RunNext = &step + 1;
    m_FieldEnded = true;
    return true;
}

void ConvertingBinaryReader::EndRun()
{
    const ConvertingReadStep& last = *m_RunLast;
    PositionRecord& parent = m_Positions.back();
    parent.planStep = static_cast<uint32_t>(&last - parent.plan->steps) + 1;
    parent.scanNode = last.found;
    parent.scanNodeRead = true;
    if (last.runContainer != 0)
    {
        // The run's base moved to the container's end.
        parent.scanPosition = m_RunContainerStart;
        parent.scanNodeEnd = m_RunPosition;
    }
    else
    {
        parent.scanPosition = m_RunPosition + last.runOffset;
        parent.scanNodeEnd = m_RunPosition + last.runEnd;
    }
    if (parent.end < 0 && m_Plan[last.found].nextSibling == kTypeTreeNoNode)
        parent.end = AlignAfter(parent.node, parent.scanNodeEnd);
    m_RunLast = nullptr;
    m_RunNext = nullptr;
}

// The stored child the step names, located from the parent's scan as the search would locate it:
// forward from where the last search ended when the child lies ahead, else from the first child.
int ConvertingBinaryReader::EnterPlannedField(const ConvertingReadStep& step, const char* typeName, ConversionFunction* conversion)
{
    if (step.found == kTypeTreeNoNode)
        return kNotStored;
    PositionRecord& parent = m_Positions.back();
    const size_t found = step.found;
    int64_t position = parent.scanPosition;
    size_t child = parent.scanNode;
    if (parent.scanNodeRead && child != kNoNode)
    {
        position = parent.scanNodeEnd >= 0 ? parent.scanNodeEnd : SkipNode(child, position);
        child = NextSibling(child);
    }
    if (child == kNoNode || child > found)
    {
        position = parent.position;
        child = FirstChild(parent.node);
    }
    for (; child != found && child != kNoNode; child = NextSibling(child))
        position = SkipNode(child, position);
    if (child == kNoNode)
        return kNotStored; // not a child of this node: no plan records such a step
    parent.scanNode = found;
    parent.scanPosition = position;
    parent.scanNodeRead = false;
    parent.scanNodeEnd = -1;
    PushRecord(found, typeName, position);
    if (conversion != nullptr)
        *conversion = step.conversion;
    return step.result;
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
    SettleRun();
    if (conversion != nullptr)
        *conversion = nullptr;
    m_FieldEnded = false;
    if (m_StoredRoot.IsNull())
        return kNotStored;

    if (m_Positions.empty())
    {
        const char* storedName = m_Plan[m_StoredRoot.GetNodeIndex()].name;
        if (name != storedName && !SameText(name, storedName))
            ErrorString("name != m_OldBaseType.Name ()");
        PushRecord(m_StoredRoot.GetNodeIndex(), typeName, m_Start);
        return kEntered;
    }

    PositionRecord& parent = m_Positions.back();
    if (parent.plan != nullptr)
    {
        if (parent.planStep < parent.plan->stepCount && !Cache().IsOutOfBounds())
        {
            const ConvertingReadStep& step = parent.plan->steps[parent.planStep];
            if (step.name == name && step.typeName == typeName && step.matchAnyType == (matchAnyType ? 1 : 0))
            {
                ++parent.planStep;
                return EnterPlannedField(step, typeName, conversion);
            }
        }
        // Another field than the recorded one, or after a bad read: searched by name from here on.
        parent.plan = nullptr;
    }
    size_t found = kNoNode;
    int64_t position = parent.scanPosition;
    size_t child = parent.scanNode;
    if (parent.scanNodeRead && child != kNoNode)
    {
        // The field read last is not asked for again before its successors. Its end is known when it
        // was read to its end; after a bad read the walk decides, as it always did.
        position = parent.scanNodeEnd >= 0 && !Cache().IsOutOfBounds() ? parent.scanNodeEnd : SkipNode(child, position);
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
        {
            if (parent.recordFrom >= 0)
                RecordStep(name, typeName, matchAnyType, kNoNode, kNotStored, nullptr);
            return kNotStored;
        }
    }
    parent.scanNode = found;
    parent.scanPosition = position;
    parent.scanNodeRead = false;
    parent.scanNodeEnd = -1;

    if (m_Plan[parent.node].isArray != 0 && found != parent.node + 1)
        position = ElementPosition(found, position);

    const TypeTreePlanNode& stored = m_Plan[found];
    const char* storedType = stored.typeName;
    int result = kStoredAsOtherType;
    ConversionFunction storedConversion = nullptr;
    if (matchAnyType || SameText(storedType, typeName))
        result = stored.fixedLength != 0 && (stored.metaFlags & kTransferMetaFlagAlignBytes) == 0 ? kFixedSize : kEntered;
    else if (conversion != nullptr || parent.recordFrom >= 0)
        storedConversion = FindConversion(storedType, typeName);
    if (parent.recordFrom >= 0)
        RecordStep(name, typeName, matchAnyType, found, result, storedConversion);

    PushRecord(found, typeName, position);
    if (conversion != nullptr)
        *conversion = storedConversion;
    return result;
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
    // From the last element located, or the one after an element read to its end (EndTransfer).
    if (index >= array.cachedIndex)
    {
        position = array.cachedPosition;
        walked = array.cachedIndex;
    }
    for (; walked < index && !Cache().IsOutOfBounds(); ++walked)
        position = SkipNode(element, position);
    array.cachedIndex = index;
    array.cachedPosition = position;
    return position;
}

void ConvertingBinaryReader::EndTransfer()
{
    SettleRun();
    if (!m_Positions.empty())
    {
        if (m_Positions.back().recordFrom >= 0)
            PublishPlan(m_Positions.back());
        const size_t ended = m_Positions.back().node;
        const int64_t end = m_Positions.back().end;
        m_Positions.pop_back();
        if (!m_Positions.empty())
        {
            PositionRecord& parent = m_Positions.back();
            const TypeTreePlanNode& parentPlan = m_Plan[parent.node];
            if (parentPlan.isArray == 0)
            {
                // Elements of an array are all named "data": the search for the next one starts at it.
                if (parent.scanNode == ended)
                {
                    parent.scanNodeRead = true;
                    parent.scanNodeEnd = end;
                }
                // The last child read to its end ends its parent.
                if (end >= 0 && parent.end < 0 && m_Plan[ended].nextSibling == kTypeTreeNoNode)
                    parent.end = AlignAfter(parent.node, end);
            }
            else if (end >= 0 && ended == FromPlan(parentPlan.arrayElement) && !m_Arrays.empty() && m_Arrays.back().node == parent.node)
            {
                // The next element starts where this one ended; the last one ends the array.
                ArrayRecord& array = m_Arrays.back();
                array.cachedIndex = array.nextElement;
                array.cachedPosition = end;
                if (array.nextElement == array.count && parent.end < 0)
                    parent.end = AlignAfter(parent.node, end);
            }
        }
    }
    m_FieldEnded = true;
}

bool ConvertingBinaryReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kNotStored)
        return false;
    const PositionRecord array = m_Positions.back();
    if (m_Plan[array.node].isArray == 0)
    {
        // Reading a field of another kind as an array would misplace every element.
        EndTransfer();
        return false;
    }

    int32_t stored = 0;
    ConversionFunction conversion = nullptr;
    const int sizeResult = BeginTransfer("size", "int", &conversion, false);
    // The count a walk over the array reads: the first child's four bytes.
    bool walkedCount = false;
    if (sizeResult > 0)
    {
        stored = ReadStoredValue<int32_t>();
        walkedCount = m_Positions.back().node == FirstChild(array.node);
    }
    else if (sizeResult == kStoredAsOtherType && conversion != nullptr)
        conversion(&stored, *this);
    if (sizeResult != kNotStored)
        EndTransfer();

    const size_t element = FromPlan(m_Plan[array.node].arrayElement);
    if (stored != 0 && (element == kNoNode || !CountFitsData(element, stored, array.position + 4)))
        stored = 0;
    m_Arrays.push_back(ArrayRecord{0, -1, std::numeric_limits<int32_t>::max(), walkedCount ? stored : -1, array.node});
    if (walkedCount && (stored == 0 || IsFixedSizeWithoutAlignment(m_Nodes[element])))
    {
        const int64_t elements = stored == 0 ? 0 : stored * static_cast<int64_t>(m_Nodes[element].m_ByteSize);
        m_Positions.back().end = AlignAfter(array.node, array.position + 4 + elements);
    }
    count = stored;
    return true;
}

void ConvertingBinaryReader::EndArrayTransfer()
{
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

int64_t ConvertingBinaryReader::BytesLaterElementsNeed() const
{
    int64_t bytes = 0;
    for (const ArrayRecord& array : m_Arrays)
    {
        const size_t element = FromPlan(m_Plan[array.node].arrayElement);
        if (element != kNoNode && array.count > array.nextElement)
            bytes += (array.count - array.nextElement) * m_Plan[element].minimumSize;
    }
    return bytes;
}

bool ConvertingBinaryReader::CountFitsData(size_t element, int64_t count, int64_t position)
{
    // Every element takes at least one byte here: a count of empty elements is not believed either.
    const int64_t elementSize = std::max<int64_t>(m_Plan[element].minimumSize, 1);
    // The later elements of the arrays around this one follow it: counts nested in one element
    // cannot claim their bytes too.
    const int64_t bytesLeft = std::max<int64_t>(m_Start + m_Size - position - BytesLaterElementsNeed(), 0);
    if (count >= 0 && count <= bytesLeft / elementSize)
        return true;
    ReportCorruptData();
    return false;
}

void ConvertingBinaryReader::ReportCorruptData()
{
    // No range holds SIZE_MAX more bytes: the cached reader reports the corrupt data (once) and
    // refuses every later read that leaves its block.
    Cache().ValidateReadSize(std::numeric_limits<size_t>::max());
}

// Adds the node's stored length to position: its byte size when fixed, else its children (for an
// array: the stored count times the element), then the padding after it.
int64_t ConvertingBinaryReader::SkipNode(size_t node, int64_t position)
{
    const TypeTreePlanNode& record = m_Plan[node];
    if (record.fixedLength != 0)
    {
        position += std::max<int32_t>(record.byteSize, 0);
    }
    else if (record.isArray != 0)
    {
        const int32_t count = static_cast<int32_t>(ReadValueAt<uint32_t>(static_cast<size_t>(position)));
        position += 4;
        const size_t element = FromPlan(record.arrayElement);
        if (count != 0 && element != kNoNode && CountFitsData(element, count, position))
        {
            const TypeTreeNode& elementRecord = m_Nodes[element];
            if (IsFixedSizeWithoutAlignment(elementRecord))
            {
                position += count * static_cast<int64_t>(elementRecord.m_ByteSize);
            }
            else
            {
                for (int32_t i = 0; i < count && !Cache().IsOutOfBounds(); ++i)
                    position = SkipNode(element, position);
            }
        }
    }
    else
    {
        for (size_t child = FirstChild(node); child != kNoNode && !Cache().IsOutOfBounds(); child = NextSibling(child))
            position = SkipNode(child, position);
    }
    if ((record.metaFlags & kTransferMetaFlagAlignBytes) != 0)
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
    SettleRun();
    if (m_Positions.empty())
        return;
    PositionRecord& current = m_Positions.back();
    current.typeName = typeName;
    // Plans are kept under the type name the node was entered with: such a node is searched by name.
    current.plan = nullptr;
    if (current.recordFrom >= 0)
    {
        m_RecordedSteps.resize_uninitialized(static_cast<size_t>(current.recordFrom));
        current.recordFrom = -1;
    }
}

TypeTreeIterator ConvertingBinaryReader::GetCurrentStoredNode() const
{
    return m_Positions.empty() ? TypeTreeIterator() : TypeTreeIterator(m_Tree, m_Positions.back().node);
}

void ConvertingBinaryReader::SetCurrentElement(size_t firstElementPosition, size_t elementSize, size_t index)
{
    SettleRun();
    if (m_Positions.empty())
        return;
    PositionRecord& current = m_Positions.back();
    current.position = static_cast<int64_t>(firstElementPosition + index * elementSize);
    const TypeTreePlanNode& plan = m_Plan[current.node];
    current.end = plan.fixedLength != 0 ? AlignAfter(current.node, current.position + std::max<int32_t>(plan.byteSize, 0)) : -1;
    current.scanPosition = current.position;
    current.scanNodeRead = false;
    current.scanNodeEnd = -1;
    current.scanNode = FirstChild(current.node);
    // Each element asks for the same fields: the lookups of the first one serve the rest.
    if (current.recordFrom >= 0 && index > 0)
        current.plan = PublishPlan(current);
    current.planStep = 0;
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
        Cache().Read(destination, byteCount);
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

bool ConvertingBinaryReader::CurrentHasOwnLayout(const void* token, BuildLayoutFunction build, void* context, OwnLayoutRead what,
                                                 int64_t* start)
{
    SettleRun();
    if (!m_OwnLayoutReads || m_Positions.empty() || m_Tree == nullptr || Cache().IsOutOfBounds() || Cache().GetCacheReader() == nullptr)
        return false;
    PositionRecord& current = m_Positions.back();
    size_t node = current.node;
    *start = current.position;
    if (what == OwnLayoutRead::kElements)
    {
        // The first element of the array whose count was read: all of them follow back to back.
        if (m_Positions.size() < 2 || m_Arrays.empty())
            return false;
        const ArrayRecord& array = m_Arrays.back();
        const size_t arrayNode = m_Positions[m_Positions.size() - 2].node;
        if (array.node != arrayNode || array.count < 1 || array.nextElement != 1 || node != FromPlan(m_Plan[arrayNode].arrayElement) ||
            (m_Plan[node].metaFlags & kTransferMetaFlagAlignBytes) != 0)
            return false;
    }
    else if (what == OwnLayoutRead::kRemainingFields)
    {
        // Where the next search would start.
        if (m_Plan[current.node].isArray != 0)
            return false;
        node = current.scanNode;
        *start = current.scanPosition;
        if (current.scanNodeRead && node != kNoNode)
        {
            *start = current.scanNodeEnd >= 0 ? current.scanNodeEnd : SkipNode(node, *start);
            node = NextSibling(node);
        }
        if (node == kNoNode || Cache().IsOutOfBounds())
            return false;
    }
    // Built as a file's current layout is built for the comparison with its stored one.
    const TransferOptions options = (m_Flags & ~kTransferSwapEndianess) | kTransferBuildTreeForComparison;
    const bool sequence = what == OwnLayoutRead::kRemainingFields;
    // The question is a step of the record's plan: the token as the name, the kind as the type.
    const char* const stepName = static_cast<const char*>(token);
    const char* const stepType = &kOwnLayoutSteps[static_cast<int>(what)];
    if (current.plan != nullptr)
    {
        if (current.planStep < current.plan->stepCount)
        {
            const ConvertingReadStep& step = current.plan->steps[current.planStep];
            if (step.name == stepName && step.typeName == stepType && step.found == node)
            {
                ++current.planStep;
                return step.result == 1;
            }
        }
        current.plan = nullptr;
    }
    const TypeTreePlan& plan = m_Tree->GetPlan();
    int answer = plan.FindLayoutAnswer(node, token, options, sequence);
    if (answer < 0)
    {
        TypeTree own(MemoryLabel::TempAlloc);
        TypeTreeBuilder builder(options, own, nullptr, 0);
        build(context, builder);
        const TypeTreeIterator stored(m_Tree, node);
        answer = (sequence ? IsSameFieldSequence(stored, own.Root()) : IsSameFieldLayout(stored, own.Root())) ? 1 : 0;
        plan.AddLayoutAnswer(node, token, options, sequence, answer == 1);
    }
    if (m_Positions.back().recordFrom >= 0)
        RecordStep(stepName, stepType, false, node, answer, nullptr);
    return answer == 1;
}

void ConvertingBinaryReader::EndOwnLayoutRead(CachedReader& stream, OwnLayoutRead what)
{
    // A bad read was reported by the stream reader; its flag comes back with the block.
    const bool corrupt = stream.IsOutOfBounds();
    const int64_t end = static_cast<int64_t>(stream.GetPosition());
    stream.HandOver(Cache());
    PositionRecord& current = m_Positions.back();
    if (what == OwnLayoutRead::kRemainingFields)
    {
        // Nothing is left to search forward; a field asked for again is found from the first child.
        current.scanNode = kNoNode;
        current.scanNodeRead = false;
    }
    if (corrupt)
        return;
    if (what == OwnLayoutRead::kElements)
    {
        // The array ends after its last element; the elements are done.
        PositionRecord& array = m_Positions[m_Positions.size() - 2];
        array.end = AlignAfter(array.node, end);
        current.end = -1;
    }
    else if (current.end < 0)
    {
        current.end = AlignAfter(current.node, end);
    }
}
