#include "Platform/ScriptRuntime/VortanGuid.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using Support::TweenTable::ForEachEntry;

using System::Collections::Hashtable;

namespace
{
constexpr int32_t kKeysAddedByCreators = 4;

System::String* KeyText(System::Object* key)
{
    if (key->m_VortanClass == System::String::StaticClass())
        return static_cast<System::String*>(key);
    return VortanCallVirtual<&System::Object::ToString>(key);
}
} // namespace

Hashtable* Support::Tweener::MakeArguments(System::ArrayOf<System::Object*>* items)
{
    const int32_t count = VortanNotNull(items)->Length();
    Hashtable* table = VortanNew<Hashtable>(count / 2);
    if (count % 2 != 0)
    {
        TavixEngine::Debug::LogError(TweenText("Tween arguments: an odd number of items, keys and values must come in pairs."));
        return nullptr;
    }
    for (int32_t i = 0; i < count - 1; i += 2)
        table->Add(items->Data()[i], items->Data()[i + 1]);
    return table;
}

void Support::Tweener::NumbersToFloats(Hashtable* args)
{
    VortanNotNull(args);
    // The walk writes into args only under keys it already holds, which leaves the entries where they
    // are: it can run over args itself rather than over a copy.
    ForEachEntry(args, [&](System::Object* key, System::Object* value) {
        VortanNotNull(value); // its run-time type is read
        if (VortanIsBoxOf<int32_t>(value))
            args->set_Item(key, VortanBoxValue(static_cast<float>(VortanUnbox<int32_t>(value))));
        if (VortanIsBoxOf<double>(value))
            args->set_Item(key, VortanBoxValue(static_cast<float>(VortanUnbox<double>(value))));
    });
}

Hashtable* Support::Tweener::NormaliseArguments(Hashtable* args)
{
    NumbersToFloats(args);
    // Room for what the creators add before queueing (kind, variant, id, host): no growth on the way.
    Hashtable* result = VortanNew<Hashtable>(args->get_Count() + kKeysAddedByCreators);
    ForEachEntry(args, [&](System::Object* key, System::Object* value) { result->Add(KeyText(key)->ToLowerInvariant(), value); });
    return result;
}

System::String* Support::Tweener::NewTweenId()
{
    return System::Guid::NewGuid().ToString();
}

void Support::Tweener::QueueAndAttach(TavixEngine::GameObject* host, Hashtable* args)
{
    // The host is tested before the table is queued: a table queued for no component would never be
    // taken, and would be counted and walked by every control call for good.
    if (!TavixEngine::Object::IsAlive(host))
        VortanRaiseNullReference();
    VortanNotNull(args);
    // The kept key strings: a later search for them meets the same object and stops at once.
    System::String* idKey = TweenKey(KeyTweenId);
    if (!args->ContainsKey(idKey))
        args->set_Item(idKey, NewTweenId());
    System::String* hostKey = TweenKey(KeyHost);
    if (!args->ContainsKey(hostKey))
        args->set_Item(hostKey, host);
    PendingTables()->Insert(0, args);
    host->AddComponentOfType<Tweener>();
}
