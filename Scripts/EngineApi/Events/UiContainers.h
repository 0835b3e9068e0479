#pragma once

#include <cstdint>
#include <type_traits>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Generic containers compiled with the engine's script layer for the UI framework: the indexed list, the
// object pool with its per-element-type list pools, and the tween coroutine runner.
namespace TavixEngine::UI
{
VortanClass* IndexedListDefinition();
VortanClass* UiObjectPoolDefinition();
VortanClass* UiListPoolDefinition();
VortanClass* TweenCoroutineRunnerDefinition();
VortanClass* TweenCoroutineDefinition();

// A list of distinct non-null references that also maps each element to its position, so membership,
// removal and position queries take constant time. Removal moves the last element into the gap.
template <class T>
class IndexedList : public System::Object
{
    static_assert(std::is_pointer_v<T>, "indexed lists hold references");

public:
    using ItemList = System::Collections::Generic::List<T>;
    using ItemIndex = System::Collections::Generic::Dictionary<T, int32_t>;

    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            IndexedListDefinition(), {VortanClassOf<T>()}, static_cast<int32_t>(sizeof(IndexedList)), &RegisterMembers);
        return s_Class;
    }
    IndexedList() : m_List(ItemList::New()), m_Index(ItemIndex::New()) {}

    // A null or present item raises before anything changes, so the list never holds an element the
    // index lacks.
    void Add(T item)
    {
        CheckNew(item, -1);
        m_List->Add(item);
        m_Index->Add(item, m_List->get_Count() - 1);
    }
    bool AddUnique(T item)
    {
        if (m_Index->ContainsKey(item))
            return false;
        Add(item);
        return true;
    }
    bool Remove(T item)
    {
        int32_t index = -1;
        if (!m_Index->TryGetValue(item, index))
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        T item = m_List->get_Item(index);
        m_Index->Remove(item);
        const int32_t last = m_List->get_Count() - 1;
        if (index != last)
        {
            T moved = m_List->get_Item(last);
            m_List->set_Item(index, moved);
            m_Index->set_Item(moved, index);
        }
        m_List->RemoveAt(last);
    }
    bool Contains(T item) { return m_Index->ContainsKey(item); }
    int32_t IndexOf(T item)
    {
        int32_t index = -1;
        return m_Index->TryGetValue(item, index) ? index : -1;
    }
    void Clear()
    {
        m_List->Clear();
        m_Index->Clear();
    }
    int32_t get_Count() { return m_List->get_Count(); }
    bool get_IsReadOnly() { return false; }
    T get_Item(int32_t index) { return m_List->get_Item(index); }
    // value may already sit at index itself; elsewhere, or null, raises before anything changes.
    void set_Item(int32_t index, T value)
    {
        T previous = m_List->get_Item(index);
        CheckNew(value, index);
        m_Index->Remove(previous);
        m_List->set_Item(index, value);
        m_Index->set_Item(value, index);
    }
    void CopyTo(System::ArrayOf<T>* array, int32_t arrayIndex)
    {
        VortanNotNull(array);
        if (arrayIndex < 0 || static_cast<int64_t>(arrayIndex) + get_Count() > array->Length())
            VortanRaiseArgumentOutOfRange("arrayIndex", "Destination array was not long enough.");
        for (int32_t i = 0; i < get_Count(); ++i)
            array->Data()[arrayIndex + i] = m_List->get_Item(i);
    }
    // The element moved into a removed one's place is tested next.
    template <class Predicate>
    void RemoveAll(Predicate match)
    {
        int32_t i = 0;
        while (i < m_List->get_Count())
        {
            T item = m_List->get_Item(i);
            if (match(item))
                Remove(item);
            else
                ++i;
        }
    }
    void RemoveAllMatching(System::Delegate* match)
    {
        RemoveAll([&](T item) { return VortanDelegateCall<bool, T>(match, item); });
    }
    template <class Comparison>
    void Sort(Comparison compare)
    {
        // Insertion sort: stable, allocation-free, and the lists the UI sorts are short.
        T* data = m_List->begin();
        const int32_t count = m_List->get_Count();
        for (int32_t i = 1; i < count; ++i)
        {
            T item = data[i];
            int32_t j = i - 1;
            while (j >= 0 && compare(data[j], item) > 0)
            {
                data[j + 1] = data[j];
                --j;
            }
            data[j + 1] = item;
        }
        for (int32_t i = 0; i < count; ++i)
            m_Index->set_Item(data[i], i);
    }
    void Insert(int32_t, T)
    {
        VortanThrow<System::NotSupportedException>("An indexed list cannot insert at a position; use Add.");
    }
    System::Object* GetEnumerator() { VortanThrow<System::NotImplementedException>("The method or operation is not implemented."); }

    ItemList* m_List;
    ItemIndex* m_Index;

private:
    void CheckNew(T item, int32_t allowedIndex)
    {
        if (item == nullptr)
            VortanRaiseArgumentNull("item");
        int32_t index = -1;
        if (m_Index->TryGetValue(item, index) && index != allowedIndex)
            VortanThrow<System::ArgumentException>("An item with the same key has already been added.");
    }

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = IndexedList;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(m_List, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_FIELD(m_Index, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_METHOD(Add, kVortanMethodAttrPublic);
        VORTAN_METHOD(AddUnique, kVortanMethodAttrPublic);
        VORTAN_METHOD(Remove, kVortanMethodAttrPublic);
        VORTAN_METHOD(RemoveAt, kVortanMethodAttrPublic);
        VORTAN_METHOD(Contains, kVortanMethodAttrPublic);
        VORTAN_METHOD(IndexOf, kVortanMethodAttrPublic);
        VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
        VORTAN_METHOD(get_Count, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_IsReadOnly, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(set_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(CopyTo, kVortanMethodAttrPublic);
        VORTAN_METHOD_NAMED(RemoveAllMatching, "RemoveAll", kVortanMethodAttrPublic);
        VORTAN_METHOD(Insert, kVortanMethodAttrPublic);
        VORTAN_METHOD(GetEnumerator, kVortanMethodAttrPublic);
    }
};

// Reusable objects: Get pops an inactive one (or makes one), Release pushes it back.
template <class T>
class UiObjectPool : public System::Object
{
    static_assert(std::is_pointer_v<T>, "pools hold references");

public:
    using Action = TavixEngine::Events::ScriptActionOf<T>;

    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            UiObjectPoolDefinition(), {VortanClassOf<T>()}, static_cast<int32_t>(sizeof(UiObjectPool)), &RegisterMembers);
        return s_Class;
    }
    UiObjectPool() : m_Stack(System::Collections::Generic::Stack<T>::New()) {}
    UiObjectPool(Action* actionOnGet, Action* actionOnRelease) : UiObjectPool()
    {
        m_ActionOnGet = actionOnGet;
        m_ActionOnRelease = actionOnRelease;
    }

    T Get()
    {
        T element;
        if (m_Stack->get_Count() == 0)
        {
            element = VortanNew<std::remove_pointer_t<T>>();
            ++m_CountAll;
        }
        else
            element = m_Stack->Pop();
        if (m_ActionOnGet != nullptr)
            m_ActionOnGet->Invoke(element);
        return element;
    }
    void Release(T element)
    {
        // Only the top is compared: a double release with another release between goes unnoticed.
        if (m_Stack->get_Count() > 0 && m_Stack->Peek() == element)
            Debug::LogError(System::String::New("Internal error. Trying to release an object that is already in the pool."));
        if (m_ActionOnRelease != nullptr)
            m_ActionOnRelease->Invoke(element);
        m_Stack->Push(element);
    }
    int32_t get_CountAll() { return m_CountAll; }
    int32_t get_CountInactive() { return m_Stack->get_Count(); }
    int32_t get_CountActive() { return m_CountAll - get_CountInactive(); }

    System::Collections::Generic::Stack<T>* m_Stack;
    Action* m_ActionOnGet = nullptr;
    Action* m_ActionOnRelease = nullptr;
    int32_t m_CountAll = 0;

private:
    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = UiObjectPool;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(m_Stack, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_FIELD(m_ActionOnGet, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_FIELD(m_ActionOnRelease, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_FIELD(m_CountAll, kVortanFieldAttrPrivate);
        VORTAN_METHOD(Get, kVortanMethodAttrPublic);
        VORTAN_METHOD(Release, kVortanMethodAttrPublic);
        VORTAN_METHOD(get_CountAll, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_CountActive, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_CountInactive, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    }
};

// One pool of lists per element type, made on first use and kept for the process. Released lists are
// emptied (never shrunk) and handed out again.
template <class T>
class UiListPool : public System::Object
{
public:
    using ItemList = System::Collections::Generic::List<T>;
    using Pool = UiObjectPool<ItemList*>;

    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            UiListPoolDefinition(), {VortanClassOf<T>()}, static_cast<int32_t>(sizeof(UiListPool)), &RegisterMembers);
        return s_Class;
    }
    static ItemList* Get() { return ThePool()->Get(); }
    static void Release(ItemList* list) { ThePool()->Release(list); }

    static Pool* ThePool()
    {
        if (s_ListPool == nullptr)
            s_ListPool = VortanNew<Pool>(nullptr, VortanDelegateForCallable<typename Pool::Action, void, ItemList*>(
                                                      [](ItemList* list) { VortanNotNull(list)->Clear(); }));
        return s_ListPool;
    }

    static inline Pool* s_ListPool = nullptr; // static data: the collector scans it

private:
    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = UiListPool;
        VortanMembers<ThisClass> members(builder, false);
        VORTAN_STATIC_FIELD(s_ListPool, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_METHOD(Get, kVortanMethodAttrPublic);
        VORTAN_METHOD(Release, kVortanMethodAttrPublic);
    }
};

// The coroutine a tween runner starts: one step per frame until the duration has passed. A tween
// record T answers HasTarget, GetDuration, GetIgnoreTimeScale and ApplyProgress(float).
template <class T>
class TweenCoroutine : public System::Object
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            TweenCoroutineDefinition(), {VortanClassOf<T>()}, static_cast<int32_t>(sizeof(TweenCoroutine)), &RegisterMembers);
        return s_Class;
    }

    bool MoveNext()
    {
        const int32_t step = state;
        state = -1;
        if (step == 0)
        {
            if (!tweenInfo.HasTarget())
                return false;
            elapsed = 0.0f;
        }
        else if (step != 1)
            return false;
        const float duration = tweenInfo.GetDuration();
        if (!(elapsed < duration))
        {
            tweenInfo.ApplyProgress(1.0f);
            state = -1;
            return false;
        }
        elapsed += tweenInfo.GetIgnoreTimeScale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
        progress = Mathf::ClampUnit(elapsed / duration);
        tweenInfo.ApplyProgress(progress);
        current = nullptr;
        if (!disposing)
            state = 1;
        return true;
    }
    System::Object* get_Current() { return current; }
    void Dispose()
    {
        disposing = true;
        state = -1;
    }
    void Reset() { VortanThrow<System::NotSupportedException>("Specified method is not supported."); }

    T tweenInfo{};
    float elapsed = 0.0f;
    float progress = 0.0f;
    System::Object* current = nullptr;
    bool disposing = false;
    int32_t state = 0;

private:
    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = TweenCoroutine;
        VortanMembers<ThisClass> members(builder);
        VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
        VORTAN_IMPLEMENTS(System::IDisposable);
        VORTAN_FIELD(tweenInfo, kVortanFieldAttrPrivate);
        VORTAN_FIELD(elapsed, kVortanFieldAttrPrivate);
        VORTAN_FIELD(progress, kVortanFieldAttrPrivate);
        VORTAN_FIELD(current, kVortanFieldAttrPrivate);
        VORTAN_FIELD(disposing, kVortanFieldAttrPrivate);
        VORTAN_FIELD(state, kVortanFieldAttrPrivate);
        VORTAN_METHOD(MoveNext, kVortanMethodSlot);
        VORTAN_METHOD(get_Current, kVortanMethodSlot | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(Dispose, kVortanMethodSlot);
        VORTAN_METHOD(Reset, kVortanMethodSlot);
    }
};

// Runs at most one tween of record type T through a script component's coroutines.
template <class T>
class TweenCoroutineRunner : public System::Object
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class =
            VortanInflateGenericClass(TweenCoroutineRunnerDefinition(), {VortanClassOf<T>()},
                                      static_cast<int32_t>(sizeof(TweenCoroutineRunner)), &RegisterMembers);
        return s_Class;
    }

    void Init(VortanBehaviour* container) { m_CoroutineContainer = container; }

    void StartTween(T info)
    {
        if (!TavixEngine::Object::IsAlive(m_CoroutineContainer))
        {
            Debug::LogWarning(System::String::New("A tween has no coroutine container to run on."));
            return;
        }
        StopTween();
        if (!VortanNotNull(m_CoroutineContainer->get_gameObject())->get_activeInHierarchy())
        {
            info.ApplyProgress(1.0f); // nothing runs coroutines there: jump to the end value
            return;
        }
        m_Tween = MakeTweenCoroutine(info);
        m_CoroutineContainer->StartCoroutineFromEnumerator(
            static_cast<System::Collections::IEnumerator*>(static_cast<System::Object*>(m_Tween)));
    }
    void StopTween()
    {
        if (m_Tween == nullptr)
            return;
        VortanNotNull(m_CoroutineContainer)
            ->StopCoroutineByEnumerator(static_cast<System::Collections::IEnumerator*>(static_cast<System::Object*>(m_Tween)));
        m_Tween = nullptr;
    }
    static TweenCoroutine<T>* MakeTweenCoroutine(T info)
    {
        TweenCoroutine<T>* tween = VortanNew<TweenCoroutine<T>>();
        tween->tweenInfo = info;
        return tween;
    }

    VortanBehaviour* m_CoroutineContainer = nullptr;
    TweenCoroutine<T>* m_Tween = nullptr;

private:
    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = TweenCoroutineRunner;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(m_CoroutineContainer, kVortanFieldAttrFamily);
        VORTAN_FIELD(m_Tween, kVortanFieldAttrPrivate);
        VORTAN_METHOD(Init, kVortanMethodAttrPublic);
        VORTAN_METHOD(StartTween, kVortanMethodAttrPublic);
        VORTAN_METHOD(StopTween, kVortanMethodAttrPublic);
    }
};
} // namespace TavixEngine::UI
