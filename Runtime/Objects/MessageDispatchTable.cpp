#include "Runtime/Objects/MessageDispatchTable.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
constexpr MemoryLabel kTableLabel = MemoryLabel::Permanent;
constexpr int kMismatchBufferSize = 4096;

// constinit: usable by any start-up code, whatever the unit order.
constinit MessageDispatchTable g_MessageDispatchTable;

// Grows a plain array to count elements, the new ones zeroed. False (array unchanged) when no
// memory could be had; the allocator reported it.
template <class T>
bool GrowZeroed(T*& data, int32_t& size, int32_t count)
{
    if (count <= size)
        return true;
    void* grown = MemRealloc(data, static_cast<size_t>(count) * sizeof(T), alignof(T), kTableLabel, kAllocateOptionNone,
                             "", __LINE__);
    if (grown == nullptr)
        return false;
    data = static_cast<T*>(grown);
    std::memset(static_cast<void*>(data + size), 0, static_cast<size_t>(count - size) * sizeof(T));
    size = count;
    return true;
}

template <class T>
void FreeArray(T*& data)
{
    if (data != nullptr)
        MemFree(data, kTableLabel);
    data = nullptr;
}

bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}

const char* ClassNameOf(const TypeRecord* type)
{
    return type->className != nullptr ? type->className : "";
}

bool NameLess(const EngineMessage* a, const EngineMessage* b)
{
    return std::strcmp(a->name, b->name) < 0;
}

// A second record of a name must agree with the first.
void ReportConflicts(const EngineMessage& first, const EngineMessage& other)
{
    if (first.parameterType != other.parameterType ||
        !SameText(first.scriptParameterTypeName, other.scriptParameterTypeName))
    {
        ErrorString(
            Format("There are conflicting definitions of the message: %s. The parameter of one message has to be "
                   "the same across all definitions of that message.",
                   first.name));
    }
    if (first.options != other.options)
        ErrorString(Format("There are conflicting options of the message: %s", first.name));
}
} // namespace

MessageDispatchTable& GetMessageDispatchTable()
{
    return g_MessageDispatchTable;
}

// 1. The dispatched records, sorted by name; a stable sort keeps the first record of a name first.
// 2. One entry per name, numbered in that order: the id is the position.
// 3. Every record of a numbered name takes the id.
void MessageDispatchTable::BuildMessages(EngineMessageList& messages, const TypeRegistry& types, const TypeRecord* root)
{
    m_Types = &types;
    m_Root = root;
    // Bits of an earlier numbering would answer for the wrong messages: none until rebuilt.
    FreeArray(m_HandledBits);
    m_ClassCount = 0;
    m_MessageCount = 0;

    dynamic_array<EngineMessage*> sorted(MemoryLabel::TempAlloc);
    sorted.reserve(messages.size());
    for (EngineMessage* message : messages)
    {
        if (message == nullptr || message->name == nullptr)
        {
            ErrorString("An engine message without a name cannot be dispatched and is ignored.");
            continue;
        }
        if ((message->options & kMessageNotDispatched) == 0)
            sorted.push_back(message);
    }
    std::stable_sort(sorted.begin(), sorted.end(), NameLess);

    FreeArray(m_MessageEntries);
    m_MessageEntryCount = 0;
    int32_t capacity = 0;
    if (!sorted.empty() && !GrowZeroed(m_MessageEntries, capacity, static_cast<int32_t>(sorted.size())))
        return;
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        const EngineMessage& message = *sorted[i];
        if (m_MessageEntryCount > 0 && std::strcmp(m_MessageEntries[m_MessageEntryCount - 1].name, message.name) == 0)
        {
            ReportConflicts(m_MessageEntries[m_MessageEntryCount - 1], message);
            continue;
        }
        EngineMessage& entry = m_MessageEntries[m_MessageEntryCount];
        entry = message;
        entry.messageId = m_MessageEntryCount;
        ++m_MessageEntryCount;
    }

    for (EngineMessage* message : messages)
    {
        if (message != nullptr && message->name != nullptr)
        {
            const int id = FindMessageID(message->name);
            if (id >= 0)
                message->messageId = id;
        }
    }
}

MessageDispatchTable::ClassEntry* MessageDispatchTable::EntryForType(const TypeRecord* type, const char* operation)
{
    if (type == nullptr)
    {
        ErrorString(Format("MessageDispatchTable::%s was called without a class.", operation));
        return nullptr;
    }
    if (type->runtimeTypeIndex < 0)
    {
        ErrorString(Format("MessageDispatchTable::%s: the class %s is not numbered; its message handlers are ignored.",
                           operation, ClassNameOf(type)));
        return nullptr;
    }
    int32_t count = type->runtimeTypeIndex + 1;
    if (m_Root != nullptr && m_Root->runtimeTypeIndex >= 0)
        count = std::max(count, m_Root->runtimeTypeIndex + m_Root->descendantCount);
    if (!GrowClassEntries(count))
        return nullptr;
    return &m_ClassEntries[type->runtimeTypeIndex];
}

bool MessageDispatchTable::GrowClassEntries(int32_t count)
{
    return GrowZeroed(m_ClassEntries, m_ClassEntryCount, count);
}

bool MessageDispatchTable::GrowHandlers(ClassEntry& entry, int32_t count)
{
    return GrowZeroed(entry.handlers, entry.handlerCount, count);
}

void MessageDispatchTable::AddMessageCallback(const TypeRecord* type, const EngineMessage& message,
                                              MessageCallback callback, const TypeRecord* parameterType)
{
    if (message.messageId < 0)
    {
        ErrorString(
            Format("The message %s has no id; no class can handle it.", message.name != nullptr ? message.name : ""));
        return;
    }
    ClassEntry* entry = EntryForType(type, "AddMessageCallback");
    if (entry == nullptr || !GrowHandlers(*entry, message.messageId + 1))
        return;
    entry->handlers[message.messageId] = MessageHandler{callback, parameterType};
}

void MessageDispatchTable::SetDefaultCallback(const TypeRecord* type, MessageCallback callback, MessageCheck check)
{
    ClassEntry* entry = EntryForType(type, "SetDefaultCallback");
    if (entry == nullptr)
        return;
    entry->defaultCallback = callback;
    entry->defaultCheck = check;
}

// Walks each class's bases from the nearest up; a class keeps what it has and takes what it lacks,
// so the nearest ancestor's handler wins.
void MessageDispatchTable::InheritHandlers()
{
    if (m_Types == nullptr)
        return;
    for (int32_t i = 0; i < m_ClassEntryCount; ++i)
    {
        const TypeRecord* type = m_Types->TypeRecordForRuntimeIndex(static_cast<uint32_t>(i));
        if (type == nullptr)
            continue;
        for (const TypeRecord* base = type->base; base != nullptr; base = base->base)
        {
            const int32_t baseIndex = base->runtimeTypeIndex;
            if (baseIndex < 0 || baseIndex >= m_ClassEntryCount || baseIndex == i)
                continue;
            const ClassEntry& ancestor = m_ClassEntries[baseIndex];
            if (!GrowHandlers(m_ClassEntries[i], ancestor.handlerCount))
                continue;
            ClassEntry& entry = m_ClassEntries[i];
            for (int32_t id = 0; id < ancestor.handlerCount; ++id)
            {
                if (entry.handlers[id].callback == nullptr && ancestor.handlers[id].callback != nullptr)
                    entry.handlers[id] = ancestor.handlers[id];
            }
            if (entry.defaultCallback == nullptr)
            {
                entry.defaultCallback = ancestor.defaultCallback;
                entry.defaultCheck = ancestor.defaultCheck;
            }
        }
    }
}

bool MessageDispatchTable::IsHandledAfterChecks(int classIndex, int messageId) const
{
    const ClassEntry& entry = m_ClassEntries[classIndex];
    const EngineMessage& message = m_MessageEntries[messageId];
    const MessageHandler handler = messageId < entry.handlerCount ? entry.handlers[messageId] : MessageHandler{};
    const bool handled = handler.callback != nullptr ||
                         (entry.defaultCallback != nullptr && (message.options & kMessageSendToScripts) != 0);
    if (!handled)
        return false;
    if (handler.parameterType != nullptr && handler.parameterType != message.parameterType)
    {
        char text[kMismatchBufferSize];
        FormatToBuffer(text, kMismatchBufferSize,
                       "The message: %s in the class with type index: %d uses a parameter type that is different from "
                       "the message's parameter type: %s != %s.",
                       message.name, classIndex, ClassNameOf(handler.parameterType),
                       message.parameterType != nullptr ? ClassNameOf(message.parameterType) : "null");
        ErrorString(text);
        return false;
    }
    return true;
}

// 1. Inheritance.  2. Size the bit table: classes x messages.  3. One bit per pair.
void MessageDispatchTable::BuildHandledBits()
{
    InheritHandlers();

    FreeArray(m_HandledBits);
    m_ClassCount = 0;
    m_MessageCount = 0;
    const size_t bitCount = static_cast<size_t>(m_ClassEntryCount) * static_cast<size_t>(m_MessageEntryCount);
    if (bitCount == 0)
        return;
    int32_t wordCount = 0;
    if (!GrowZeroed(m_HandledBits, wordCount, static_cast<int32_t>((bitCount + 31) / 32)))
        return;
    m_ClassCount = m_ClassEntryCount;
    m_MessageCount = m_MessageEntryCount;

    for (int32_t messageId = 0; messageId < m_MessageCount; ++messageId)
    {
        for (int32_t classIndex = 0; classIndex < m_ClassCount; ++classIndex)
        {
            if (!IsHandledAfterChecks(classIndex, messageId))
                continue;
            const size_t bit =
                static_cast<size_t>(classIndex) + static_cast<size_t>(messageId) * static_cast<size_t>(m_ClassCount);
            m_HandledBits[bit >> 5] |= 1u << (bit & 31);
        }
    }
}

void MessageDispatchTable::Clear()
{
    m_Types = nullptr;
    m_Root = nullptr;
    FreeArray(m_HandledBits);
    for (int32_t i = 0; i < m_ClassEntryCount; ++i)
        FreeArray(m_ClassEntries[i].handlers);
    FreeArray(m_ClassEntries);
    m_ClassEntryCount = 0;
    m_ClassCount = 0;
    m_MessageCount = 0;
    FreeArray(m_MessageEntries);
    m_MessageEntryCount = 0;
}

void MessageDispatchTable::InvokeMessageCallback(Tavix::Component* receiver, int classIndex, int messageId,
                                                 MessageData* data) const
{
    if (static_cast<uint32_t>(classIndex) >= static_cast<uint32_t>(m_ClassEntryCount) || messageId < 0)
        return;
    const ClassEntry& entry = m_ClassEntries[classIndex];
    MessageCallback callback = messageId < entry.handlerCount ? entry.handlers[messageId].callback : nullptr;
    if (callback == nullptr)
        callback = entry.defaultCallback;
    if (callback != nullptr)
        callback(receiver, messageId, data);
}

bool MessageDispatchTable::ReceiverHandlesMessage(Tavix::Component* receiver, int classIndex, int messageId) const
{
    if (!HasHandler(classIndex, messageId))
        return false;
    const ClassEntry& entry = m_ClassEntries[classIndex];
    if (messageId < entry.handlerCount && entry.handlers[messageId].callback != nullptr)
        return true;
    if ((m_MessageEntries[messageId].options & kMessageSendToScripts) == 0 || entry.defaultCheck == nullptr)
        return false;
    MessageData empty;
    return entry.defaultCheck(receiver, messageId, &empty);
}

const char* MessageDispatchTable::GetMessageName(int messageId) const
{
    if (static_cast<uint32_t>(messageId) >= static_cast<uint32_t>(m_MessageEntryCount))
        return nullptr;
    return m_MessageEntries[messageId].name;
}

const TypeRecord* MessageDispatchTable::GetMessageParameterType(int messageId) const
{
    if (static_cast<uint32_t>(messageId) >= static_cast<uint32_t>(m_MessageEntryCount))
        return nullptr;
    return m_MessageEntries[messageId].parameterType;
}

EngineMessage MessageDispatchTable::GetMessageEntry(int messageId) const
{
    if (static_cast<uint32_t>(messageId) >= static_cast<uint32_t>(m_MessageEntryCount))
        return EngineMessage{nullptr, nullptr, -1, nullptr, kMessageNone};
    return m_MessageEntries[messageId];
}

int MessageDispatchTable::FindMessageID(const char* name) const
{
    if (name == nullptr || m_MessageEntryCount == 0)
        return -1;
    const EngineMessage* begin = m_MessageEntries;
    const EngineMessage* end = m_MessageEntries + m_MessageEntryCount;
    const EngineMessage* found = std::lower_bound(
        begin, end, name, [](const EngineMessage& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
    if (found == end || std::strcmp(found->name, name) != 0)
        return -1;
    return static_cast<int>(found - begin);
}
