#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageData.h"

namespace Tavix
{
class Component;
}
class TypeRegistry;
struct TypeRecord;

// A class's handler of one message (or its default handler).
using MessageCallback = void (*)(Tavix::Component* receiver, int messageId, MessageData* data);
// Whether a receiver of a class with a default handler takes a message (the script behaviour asks
// whether its script has such a method).
using MessageCheck = bool (*)(Tavix::Component* receiver, int messageId, MessageData* data);

// Which class handles which engine message, answered with one bit test.
//
// Built in start-up order: BuildMessages (dense ids in name order), AddMessageCallback and
// SetDefaultCallback from the classes' initialise callbacks, BuildHandledBits (inheritance, then the
// bit table); Clear at shutdown. Before BuildHandledBits no bit is set, so dispatch reaches nobody.
// Main thread only; read without locks once built. The process has one (GetMessageDispatchTable);
// tests may make their own. Storage lives under the label Permanent.
class MessageDispatchTable
{
public:
    constexpr MessageDispatchTable() = default;
    ~MessageDispatchTable() { Clear(); }
    MessageDispatchTable(const MessageDispatchTable&) = delete;
    MessageDispatchTable& operator=(const MessageDispatchTable&) = delete;

    // Gives the messages without kMessageNotDispatched the ids 0..n-1 in byte order of their names
    // and writes each id into every record of that name; conflicting records of one name are
    // reported and the first one stays. The table covers the classes of root's subtree, numbered by
    // types. The records must outlive the table's use of them.
    void BuildMessages(EngineMessageList& messages, const TypeRegistry& types, const TypeRecord* root);
    // Stores type's handler of the message and the argument type it expects (null: not stated).
    // Refused with an error for an unnumbered type or a message without id.
    void AddMessageCallback(const TypeRecord* type, const EngineMessage& message, MessageCallback callback,
                            const TypeRecord* parameterType);
    // The handler of every message a class has no own handler for, and its check.
    void SetDefaultCallback(const TypeRecord* type, MessageCallback callback, MessageCheck check);
    // Classes inherit their nearest ancestor's handlers, then the bit table is built; a handler whose
    // stated argument type differs from the message's is reported and left out.
    void BuildHandledBits();
    // Forgets everything: types, root, bits, class and message entries.
    void Clear();

    // Whether the class at classIndex handles the message; false for any index or id out of range.
    bool HasHandler(int classIndex, int messageId) const
    {
        if (static_cast<uint32_t>(classIndex) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageId) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        const size_t bit =
            static_cast<size_t>(classIndex) + static_cast<size_t>(messageId) * static_cast<size_t>(m_ClassCount);
        return (m_HandledBits[bit >> 5] & (1u << (bit & 31))) != 0;
    }
    // Sets or clears the class's bit of the message without touching its handlers (the physics
    // managers silence "OnTransformChanged" of the collider classes while they write poses back);
    // false for an index or id out of range.
    bool SetHandledBit(int classIndex, int messageId, bool handled)
    {
        if (static_cast<uint32_t>(classIndex) >= static_cast<uint32_t>(m_ClassCount) ||
            static_cast<uint32_t>(messageId) >= static_cast<uint32_t>(m_MessageCount))
            return false;
        const size_t bit =
            static_cast<size_t>(classIndex) + static_cast<size_t>(messageId) * static_cast<size_t>(m_ClassCount);
        if (handled)
            m_HandledBits[bit >> 5] |= 1u << (bit & 31);
        else
            m_HandledBits[bit >> 5] &= ~(1u << (bit & 31));
        return true;
    }
    // Calls the class's handler of the id, else its default handler; nothing when it has neither.
    void InvokeMessageCallback(Tavix::Component* receiver, int classIndex, int messageId, MessageData* data) const;
    // Whether a receiver of the class really takes the message: its class has a handler of the id,
    // or the message goes to scripts and the class's default check says yes.
    bool ReceiverHandlesMessage(Tavix::Component* receiver, int classIndex, int messageId) const;

    // By id; null (an empty entry for GetMessageEntry) for an id without message.
    const char* GetMessageName(int messageId) const;
    const TypeRecord* GetMessageParameterType(int messageId) const;
    EngineMessage GetMessageEntry(int messageId) const;
    // -1 for a name without dispatched message.
    int FindMessageID(const char* name) const;
    // Dispatched messages (set by BuildMessages).
    int GetMessageEntryCount() const { return m_MessageEntryCount; }
    // Fixed by BuildHandledBits.
    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }

private:
    struct MessageHandler
    {
        MessageCallback callback;
        const TypeRecord* parameterType;
    };
    struct ClassEntry
    {
        MessageHandler* handlers; // by message id
        int32_t handlerCount;
        MessageCallback defaultCallback;
        MessageCheck defaultCheck;
    };

    ClassEntry* EntryForType(const TypeRecord* type, const char* operation);
    bool GrowClassEntries(int32_t count);
    static bool GrowHandlers(ClassEntry& entry, int32_t count);
    void InheritHandlers();
    bool IsHandledAfterChecks(int classIndex, int messageId) const;

    const TypeRegistry* m_Types = nullptr;
    const TypeRecord* m_Root = nullptr;
    uint32_t* m_HandledBits = nullptr; // bit (class index + message id x class count)
    ClassEntry* m_ClassEntries = nullptr;
    int32_t m_ClassEntryCount = 0;
    int32_t m_ClassCount = 0;
    int32_t m_MessageCount = 0;
    EngineMessage* m_MessageEntries = nullptr; // by id, which is also name order
    int32_t m_MessageEntryCount = 0;
};

MessageDispatchTable& GetMessageDispatchTable();
