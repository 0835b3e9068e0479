#include <algorithm>
#include <string_view>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;
using System::Collections::Hashtable;
using TavixEngine::GameObject;

namespace
{
constexpr char kWaitOutStartDelay[] = "WaitOutStartDelay";
constexpr float kOneShotVolumeScale = 1.0f;
constexpr char kRestartAfterDelay[] = "RestartAfterDelay";

bool SameText(System::String* a, System::String* b)
{
    return System::String::op_Equality(a, b);
}

// The value as a text, null when it is none; strings are sealed, so their class says it.
System::String* AsText(System::Object* value)
{
    return value != nullptr && value->m_VortanClass == System::String::StaticClass() ? static_cast<System::String*>(value)
                                                                                      : nullptr;
}

bool KindIs(System::String* kind, const char* text)
{
    return TextIs(kind, text);
}

// Value equality for boxed values and texts, identity for everything else (engine objects included).
bool SameValue(System::Object* a, System::Object* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    if (a->m_VortanClass == System::String::StaticClass() && b->m_VortanClass == System::String::StaticClass())
        return static_cast<System::String*>(a)->ContentEquals(static_cast<System::String*>(b));
    if (a->m_VortanClass->IsValueType())
        return a->Equals(b);
    return a == b;
}

using TableList = System::Collections::Generic::List<Hashtable*>;

// Where Dispose finds its table: the first pending table, in list order, whose id is the tween's. A
// run of disposals with nothing changing the list or any table between them (a stop of many tweens)
// reads the tables' ids once into one array, ordered by the text's hash and then by list order,
// instead of walking the tables for each tween.
class PendingTablesById
{
public:
    // The list as it is now: its identity, its edit count and the tables' edit stamp.
    struct State
    {
        TableList* list = nullptr;
        int32_t version = 0;
        uint64_t stamp = 0;

        static State Of(TableList* tables) { return {tables, tables->_version, Hashtable::EditStamp()}; }
        bool operator==(const State&) const = default;
    };

    // True while the list and the tables are as the last disposal left them.
    bool Holds(const State& now) const { return m_Valid && now == m_Left; }

    // Reads the tables into the index unless it holds them already; false when a null entry leaves
    // the answer to the walk. Holds must be true.
    bool Ready(TableList* tables, System::String* idKey)
    {
        if (!m_Built)
            m_Built = Build(tables, idKey);
        return m_Built;
    }

    // The first table of the id, taken out of the index (null for none), and whether the list holds
    // that table once (a table queued twice is read twice under its id). Ready must be true.
    Hashtable* TakeFirst(System::String* tweenId, bool& once)
    {
        const size_t hash = Hash(tweenId);
        auto at = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash,
                                   [](const Entry& entry, size_t wanted) { return entry.hash < wanted; });
        const auto sameHash = [&](auto i) { return i != m_Entries.end() && i->hash == hash; };
        for (; sameHash(at); ++at)
        {
            if (at->table != nullptr && at->id->ContentEquals(tweenId))
                break;
        }
        if (!sameHash(at))
            return nullptr;
        Hashtable* table = at->table;
        at->table = nullptr;
        once = true;
        for (auto other = at + 1; sameHash(other); ++other)
            once = once && other->table != table;
        return table;
    }

    void Left(const State& state, bool keepIndex)
    {
        m_Left = state;
        m_Valid = true;
        if (!keepIndex && m_Built)
        {
            Entries().swap(m_Entries); // nothing of the old list is kept alive
            m_Built = false;
        }
    }

private:
    static size_t Hash(System::String* text)
    {
        return std::hash<std::u16string_view>{}(std::u16string_view(text->Chars(), static_cast<size_t>(text->Length())));
    }

    bool Build(TableList* tables, System::String* idKey)
    {
        m_Entries.clear();
        m_Entries.reserve(static_cast<size_t>(tables->get_Count()));
        int32_t position = 0;
        for (Hashtable* table : *tables)
        {
            if (table == nullptr)
            {
                Entries().swap(m_Entries);
                return false;
            }
            const int32_t index = table->IndexOf(idKey);
            if (System::String* id = index >= 0 ? AsText(table->_values->Data()[index]) : nullptr)
                m_Entries.push_back(Entry{Hash(id), position, id, table});
            ++position;
        }
        std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.position < b.position;
        });
        return true;
    }

    // A table with a text id; a taken one keeps its place with a null table. In memory the collector
    // scans: the index holds the ids and tables it read.
    struct Entry
    {
        size_t hash;
        int32_t position;
        System::String* id;
        Hashtable* table;
    };
    using Entries = std::vector<Entry, VortanTracedAllocator<Entry>>;

    State m_Left;
    bool m_Valid = false;
    bool m_Built = false;
    Entries m_Entries;
};

// The first position of a table the list holds.
int32_t PositionFromFront(TableList* tables, Hashtable* table)
{
    Hashtable** items = tables->begin();
    int32_t i = 0;
    while (items[i] != table)
        ++i;
    return i;
}

// The position of a table the list holds once, searched from both ends: tweens stopped oldest first
// find theirs at the back, newest first at the front.
int32_t PositionFromEitherEnd(TableList* tables, Hashtable* table)
{
    Hashtable** items = tables->begin();
    for (int32_t front = 0, back = tables->get_Count() - 1;; ++front, --back)
    {
        if (items[back] == table)
            return back;
        if (items[front] == table)
            return front;
    }
}

PendingTablesById& PendingIndex()
{
    static PendingTablesById s_Index;
    return s_Index;
}
} // namespace

VortanCoroutine Support::Tweener::Start()
{
    if (startDelay > 0.0f)
        co_yield StartCoroutine(TweenText(kWaitOutStartDelay), nullptr);
    StartRun();
}

VortanCoroutine Support::Tweener::WaitOutStartDelay()
{
    delayStartTime = TavixEngine::Time::get_time();
    co_yield VortanNew<TavixEngine::WaitForSeconds>(startDelay);
    if (delayInterrupted)
    {
        delayInterrupted = false;
        StartRun();
    }
}

VortanCoroutine Support::Tweener::RestartAfterDelay()
{
    if (startDelay > 0.0f)
    {
        delayStartTime = TavixEngine::Time::get_time();
        co_yield VortanNew<TavixEngine::WaitForSeconds>(startDelay);
    }
    repeating = true;
    StartRun();
}

void Support::Tweener::ContinueDelay()
{
    StartCoroutine(TweenText(kWaitOutStartDelay), nullptr);
}

void Support::Tweener::StartRun()
{
    SendCallback(KeyOnBegin);
    if (!repeating)
    {
        ResolveConflicts();
        PrepareEndpoints();
    }
    if (KindIs(kind, KindSoundShot) && soundSource != nullptr && TavixEngine::Object::IsAlive(soundSource->get_clip()))
        soundSource->PlayOneShot(soundSource->get_clip(), kOneShotVolumeScale);
    running = true;
}

void Support::Tweener::FrameStep()
{
    if (!running)
        return;
    const bool more = reversed ? progress > 0.0f : progress < 1.0f;
    if (more)
        Step();
    else
        Finish();
}

void Support::Tweener::Update()
{
    if (!hasRigidBody)
        FrameStep();
}

void Support::Tweener::FixedUpdate()
{
    if (hasRigidBody)
        FrameStep();
}

void Support::Tweener::LateUpdate()
{
    if (!running || !Has(arguments, KeyFaceTarget))
        return;
    if (KindIs(kind, KindMove) || KindIs(kind, KindShake) || KindIs(kind, KindImpulse))
        SmoothFacingTowards(get_gameObject(), arguments);
}

void Support::Tweener::OnEnable()
{
    if (!paused)
        return;
    paused = false;
    if (startDelay > 0.0f)
    {
        delayInterrupted = true;
        ContinueDelay();
    }
}

void Support::Tweener::OnDestroy()
{
    // A tween destroyed without Dispose (its host destroyed, a scene change, the component removed)
    // takes its own table along; by identity, so a table sharing a caller's id stays.
    if (pendingTables == nullptr || arguments == nullptr)
        return;
    const int32_t index = pendingTables->IndexOf(arguments);
    if (index >= 0)
        pendingTables->RemoveAt(index);
}

void Support::Tweener::Step()
{
    ApplyStep();
    SendStepCallback();
    AdvanceProgress();
}

void Support::Tweener::SendStepCallback()
{
    // Asked on every frame: a table that named no step callback names none while no change touches it,
    // and while no table at all has changed that is known without reading the table. Stamps only grow,
    // so a table whose stamp is not above every table's stamp of the last look has not changed since.
    const uint64_t edits = Hashtable::EditStamp();
    if (arguments != nullptr && arguments == m_SilentStepTable)
    {
        if (edits == m_SilentStepEdits)
            return;
        if (arguments->TableStamp() <= m_SilentStepEdits)
        {
            m_SilentStepEdits = edits;
            return;
        }
    }
    const uint64_t stamp = arguments != nullptr ? arguments->TableStamp() : 0;
    const bool sent = SendCallback(KeyOnStep);
    // A table no change has stamped may be filled without one: nothing is kept for it.
    m_SilentStepTable = !sent && stamp != 0 ? arguments : nullptr;
    m_SilentStepEdits = edits;
}

void Support::Tweener::AdvanceProgress()
{
    const float now = TavixEngine::Time::get_realtimeSinceStartup();
    const float step = unscaledTime ? now - lastRealTime : TavixEngine::Time::get_deltaTime();
    elapsed += step;
    progress = reversed ? 1.0f - elapsed / duration : elapsed / duration;
    lastRealTime = now;
}

void Support::Tweener::Finish()
{
    running = false;
    progress = progress > 0.5f ? 1.0f : 0.0f; // NaN compares false: 0
    ApplyStep();
    if (KindIs(kind, KindValue))
        SendCallback(KeyOnStep);
    if (repeatMode != RepeatMode::None)
        Repeat();
    else
        Dispose();
    // The table is still at hand: the component goes only at the end of the frame.
    SendCallback(KeyOnFinish);
}

void Support::Tweener::Repeat()
{
    switch (repeatMode)
    {
    case RepeatMode::Restart:
        elapsed = 0.0f;
        progress = 0.0f;
        ApplyStep();
        StartCoroutine(TweenText(kRestartAfterDelay), nullptr);
        break;
    case RepeatMode::PingPong:
        reversed = !reversed;
        elapsed = 0.0f;
        StartCoroutine(TweenText(kRestartAfterDelay), nullptr);
        break;
    default:
        break;
    }
}

bool Support::Tweener::SendCallback(const char* callbackKey)
{
    System::String* key = TweenKey(callbackKey);
    if (!arguments->ContainsKey(key) || Has(arguments, KeyChildCopy))
        return false;
    GameObject* receiver = get_gameObject();
    System::String* hostKey = CallbackHostKey(key);
    if (arguments->ContainsKey(hostKey))
        receiver = VortanCast<GameObject>(arguments->get_Item(hostKey));
    System::Object* message = arguments->get_Item(key);
    if (message == nullptr || message->m_VortanClass != System::String::StaticClass())
    {
        TavixEngine::Debug::LogError(System::String::Concat(
            TweenText("Tween callback: the message name must be a text, under the key "), key));
        // Disposed rather than only destroyed: its table leaves the pending list too.
        Dispose();
        return true;
    }
    System::String* argumentKey = CallbackArgumentKey(key);
    System::Object* argument = arguments->ContainsKey(argumentKey) ? arguments->get_Item(argumentKey) : nullptr;
    VortanNotNull(receiver)->SendMessage(static_cast<System::String*>(message), argument,
                                         TavixEngine::SendMessageOptions::DontRequireReceiver);
    return true;
}

void Support::Tweener::ResolveConflicts()
{
    System::ArrayOf<Tweener*>* tweens = get_gameObject()->GetComponentsOfType<Tweener>();
    for (Tweener* other : *tweens)
    {
        if (KindIs(other->kind, KindValue))
            return;
        if (!other->running || !SameText(other->kind, kind))
            continue;
        if (!SameText(other->variant, variant))
            return;
        if (other->arguments->get_Count() != arguments->get_Count())
        {
            other->Dispose();
            return;
        }
        bool differs = false;
        System::String* idKey = TweenText(KeyTweenId);
        ForEachEntry(arguments, [&](System::Object* key, System::Object* value) {
            if (differs)
                return;
            if (!other->arguments->ContainsKey(key))
                differs = true;
            else if (!SameValue(other->arguments->get_Item(key), value) && !SameValue(key, idKey))
                differs = true;
        });
        if (differs)
        {
            other->Dispose();
            return;
        }
        Dispose();
    }
}

void Support::Tweener::Dispose()
{
    TableList* tables = PendingTables();
    System::String* idKey = TweenKey(KeyTweenId);
    PendingTablesById& byId = PendingIndex();
    // A null id matches a table whose id is no text: only the walk answers that.
    const bool indexed =
        tweenId != nullptr && byId.Holds(PendingTablesById::State::Of(tables)) && byId.Ready(tables, idKey);
    if (indexed)
    {
        bool once = false;
        if (Hashtable* table = byId.TakeFirst(tweenId, once))
            tables->RemoveAt(once ? PositionFromEitherEnd(tables, table) : PositionFromFront(tables, table));
    }
    else
    {
        for (int32_t i = 0; i < tables->get_Count(); ++i)
        {
            Hashtable* table = tables->get_Item(i);
            // One search of the keys answers both whether the id is there and what it is.
            const int32_t index = table->IndexOf(idKey);
            if (index >= 0 && SameText(AsText(table->_values->Data()[index]), tweenId))
            {
                tables->RemoveAt(i);
                break;
            }
        }
    }
    // The next disposal reads the index only if nothing changes in between; the first of a run walks.
    byId.Left(PendingTablesById::State::Of(tables), indexed);
    TavixEngine::Object::DestroyZeroDelay(this);
}
