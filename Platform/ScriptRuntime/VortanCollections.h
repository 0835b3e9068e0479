#pragma once

#include <cstring>
#include <type_traits>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

// The core library's generic collections as C++ templates. Each instantiation is a constructed class
// of the generic definition ("List`1", "Dictionary`2"), made on first use. Keys and items compare as
// the runtime compares them: strings by content, untyped ones (object) by their own equality, other
// references by identity, values by their bits.

VortanClass* VortanCorlibListDefinition();
VortanClass* VortanCorlibDictionaryDefinition();
VortanClass* VortanCorlibStackDefinition();

// An untyped key or item's own equality and hash, through managed dispatch (a string's content, a
// box's value, a class's override); null equals only null and hashes to 0.
bool VortanObjectEquals(System::Object* a, System::Object* b);
int32_t VortanObjectHash(System::Object* value);

template <class T>
bool VortanEquals(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, System::String*>)
        return System::String::op_Equality(a, b);
    else if constexpr (std::is_same_v<T, System::Object*>)
        return VortanObjectEquals(a, b);
    else if constexpr (std::is_pointer_v<T> || std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return a == b;
    else
        return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
int32_t VortanHash(const T& value)
{
    if constexpr (std::is_same_v<T, System::String*>)
        return value != nullptr ? value->GetHashCode() : 0;
    else if constexpr (std::is_same_v<T, System::Object*>)
        return VortanObjectHash(value);
    else if constexpr (std::is_pointer_v<T>)
        return value != nullptr ? const_cast<System::Object*>(static_cast<const System::Object*>(value))->GetHashCode() : 0;
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
    {
        const uint64_t bits = static_cast<uint64_t>(value);
        return static_cast<int32_t>(bits ^ (bits >> 32));
    }
    else
    {
        // FNV-1a over the value's bytes.
        uint32_t hash = 2166136261u;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
        for (size_t i = 0; i < sizeof(T); ++i)
            hash = (hash ^ bytes[i]) * 16777619u;
        return static_cast<int32_t>(hash);
    }
}

namespace System::Collections::Generic
{
// A growable list. Its static field comes first in field order, then its backing array, count and
// version: the engine reads the backing array as the list's first instance field (+16) and the count
// right after it (+24).
template <class T>
class List : public Object
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            VortanCorlibListDefinition(), {VortanClassOf<T>()}, static_cast<int32_t>(sizeof(List)), &RegisterMembers);
        return s_Class;
    }
    static List* New() { return VortanNew<List>(); }

    int32_t get_Count() { return _size; }
    int32_t get_Capacity() { return _items != nullptr ? _items->Length() : 0; }
    // Grows the storage at once, so that a known number of appends does not reallocate.
    void set_Capacity(int32_t value)
    {
        if (value < _size)
            VortanRaiseArgumentOutOfRange("value", "capacity was less than the current size.");
        if (value == get_Capacity())
            return;
        ArrayOf<T>* items = ArrayOf<T>::New(value);
        if (_size > 0)
            std::memcpy(static_cast<void*>(items->Data()), _items->Data(), sizeof(T) * _size);
        _items = items;
    }
    T get_Item(int32_t index)
    {
        CheckIndex(index);
        return _items->Data()[index];
    }
    void set_Item(int32_t index, T value)
    {
        CheckIndex(index);
        _items->Data()[index] = value;
        ++_version;
    }
    void Add(T item)
    {
        EnsureCapacity(_size + 1);
        _items->Data()[_size++] = item;
        ++_version;
    }
    void Insert(int32_t index, T item)
    {
        if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
            VortanRaiseArgumentOutOfRange("index", "Index must be within the bounds of the List.");
        EnsureCapacity(_size + 1);
        T* data = _items->Data();
        std::memmove(static_cast<void*>(data + index + 1), data + index, sizeof(T) * (_size - index));
        data[index] = item;
        ++_size;
        ++_version;
    }
    void RemoveAt(int32_t index)
    {
        CheckIndex(index);
        T* data = _items->Data();
        --_size;
        std::memmove(static_cast<void*>(data + index), data + index + 1, sizeof(T) * (_size - index));
        data[_size] = T{}; // drop the reference the freed slot held
        ++_version;
    }
    bool Remove(T item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    int32_t IndexOf(T item)
    {
        for (int32_t i = 0; i < _size; ++i)
        {
            if (VortanEquals(_items->Data()[i], item))
                return i;
        }
        return -1;
    }
    bool Contains(T item) { return IndexOf(item) >= 0; }
    void Clear()
    {
        if (_size > 0)
            std::memset(static_cast<void*>(_items->Data()), 0, sizeof(T) * _size);
        _size = 0;
        ++_version;
    }
    ArrayOf<T>* ToArray()
    {
        ArrayOf<T>* copy = ArrayOf<T>::New(_size);
        if (_size > 0)
            std::memcpy(static_cast<void*>(copy->Data()), _items->Data(), sizeof(T) * _size);
        return copy;
    }

    // C++ iteration over the items in use.
    T* begin() { return _items != nullptr ? _items->Data() : nullptr; }
    T* end() { return _items != nullptr ? _items->Data() + _size : nullptr; }

    static ArrayOf<T>* EmptyArray()
    {
        if (_emptyArray == nullptr)
            _emptyArray = ArrayOf<T>::New(0); // a race makes two equal empty arrays; either serves
        return _emptyArray;
    }

    ArrayOf<T>* _items = EmptyArray();
    int32_t _size = 0;
    int32_t _version = 0;
    static inline ArrayOf<T>* _emptyArray = nullptr; // static data: the collector scans it

private:
    void CheckIndex(int32_t index)
    {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
            VortanRaiseArgumentOutOfRange(
                "index", "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    void EnsureCapacity(int32_t needed)
    {
        const int32_t capacity = get_Capacity();
        if (needed <= capacity)
            return;
        int32_t grown = capacity == 0 ? 4 : capacity * 2;
        if (grown < needed)
            grown = needed;
        ArrayOf<T>* items = ArrayOf<T>::New(grown);
        if (_size > 0)
            std::memcpy(static_cast<void*>(items->Data()), _items->Data(), sizeof(T) * _size);
        _items = items;
    }

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = List;
        VortanMembers<ThisClass> members(builder);
        VORTAN_STATIC_FIELD(_emptyArray, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
        VORTAN_FIELD(_items, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_size, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_version, kVortanFieldAttrPrivate);
        VORTAN_METHOD(get_Count, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_Capacity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(set_Capacity, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(set_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(Add, kVortanMethodAttrPublic);
        VORTAN_METHOD(Insert, kVortanMethodAttrPublic);
        VORTAN_METHOD(RemoveAt, kVortanMethodAttrPublic);
        VORTAN_METHOD(Remove, kVortanMethodAttrPublic);
        VORTAN_METHOD(IndexOf, kVortanMethodAttrPublic);
        VORTAN_METHOD(Contains, kVortanMethodAttrPublic);
        VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
        VORTAN_METHOD(ToArray, kVortanMethodAttrPublic);
    }
};

// A hash map with separate chaining through entry indices. Entries keep insertion order until one is
// removed (its slot is then reused).
template <class K, class V>
class Dictionary : public Object
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class =
            VortanInflateGenericClass(VortanCorlibDictionaryDefinition(), {VortanClassOf<K>(), VortanClassOf<V>()},
                                      static_cast<int32_t>(sizeof(Dictionary)), &RegisterMembers);
        return s_Class;
    }
    static Dictionary* New() { return VortanNew<Dictionary>(); }
    // Room for capacity entries before the first growth.
    static Dictionary* New(int32_t capacity)
    {
        Dictionary* dictionary = New();
        if (capacity > 0)
            dictionary->Resize(capacity);
        return dictionary;
    }

    int32_t get_Count() { return _count - _freeCount; }

    void Add(K key, V value)
    {
        if (!Insert(key, value, false))
            VortanThrow<ArgumentException>("An item with the same key has already been added.");
    }
    void set_Item(K key, V value) { Insert(key, value, true); }
    V get_Item(K key)
    {
        const int32_t entry = FindEntry(key);
        if (entry < 0)
            VortanThrow<KeyNotFoundException>("The given key was not present in the dictionary.");
        return _values->Data()[entry];
    }
    bool TryGetValue(K key, V& value)
    {
        const int32_t entry = FindEntry(key);
        value = entry >= 0 ? _values->Data()[entry] : V{};
        return entry >= 0;
    }
    bool ContainsKey(K key) { return FindEntry(key) >= 0; }
    bool Remove(K key)
    {
        CheckKey(key);
        if (_buckets == nullptr)
            return false;
        const int32_t hash = VortanHash(key) & 0x7FFFFFFF;
        int32_t* bucket = &_buckets->Data()[hash % _buckets->Length()];
        for (int32_t* link = bucket; *link != 0; link = &_entryNext->Data()[*link - 1])
        {
            const int32_t entry = *link - 1;
            if (_entryHash->Data()[entry] == hash && VortanEquals(_keys->Data()[entry], key))
            {
                *link = _entryNext->Data()[entry];
                _entryHash->Data()[entry] = -1;
                _keys->Data()[entry] = K{};
                _values->Data()[entry] = V{};
                _entryNext->Data()[entry] = _freeList;
                _freeList = entry + 1;
                ++_freeCount;
                ++_version;
                return true;
            }
        }
        return false;
    }
    // Keeps the storage, so a table emptied every frame and filled again allocates nothing.
    void Clear()
    {
        if (_count == 0)
            return;
        std::memset(static_cast<void*>(_buckets->Data()), 0, sizeof(int32_t) * static_cast<size_t>(_buckets->Length()));
        std::memset(static_cast<void*>(_keys->Data()), 0, sizeof(K) * static_cast<size_t>(_count));
        std::memset(static_cast<void*>(_values->Data()), 0, sizeof(V) * static_cast<size_t>(_count));
        _count = 0;
        _freeList = 0;
        _freeCount = 0;
        ++_version;
    }

    // Calls visit(key, value) for every entry.
    template <class Visit>
    void ForEach(Visit visit)
    {
        for (int32_t i = 0; i < _count; ++i)
        {
            if (_entryHash->Data()[i] >= 0)
                visit(_keys->Data()[i], _values->Data()[i]);
        }
    }

    ArrayOf<int32_t>* _buckets;   // per bucket: first entry + 1, 0 when empty
    ArrayOf<int32_t>* _entryNext; // per entry: next entry of its chain (or of the free list) + 1
    ArrayOf<int32_t>* _entryHash; // per entry: the key's hash, -1 when free
    ArrayOf<K>* _keys;
    ArrayOf<V>* _values;
    int32_t _count;     // entries used so far, free ones included
    int32_t _freeList;  // first free entry + 1
    int32_t _freeCount;
    int32_t _version;

private:
    void CheckKey(const K& key)
    {
        if constexpr (std::is_pointer_v<K>)
        {
            if (key == nullptr)
                VortanRaiseArgumentNull("key");
        }
    }
    int32_t FindEntry(const K& key)
    {
        CheckKey(key);
        if (_buckets == nullptr)
            return -1;
        const int32_t hash = VortanHash(key) & 0x7FFFFFFF;
        for (int32_t link = _buckets->Data()[hash % _buckets->Length()]; link != 0; link = _entryNext->Data()[link - 1])
        {
            const int32_t entry = link - 1;
            if (_entryHash->Data()[entry] == hash && VortanEquals(_keys->Data()[entry], key))
                return entry;
        }
        return -1;
    }
    bool Insert(const K& key, const V& value, bool replace)
    {
        const int32_t existing = FindEntry(key);
        if (existing >= 0)
        {
            if (!replace)
                return false;
            _values->Data()[existing] = value;
            ++_version;
            return true;
        }
        int32_t entry;
        if (_freeCount > 0)
        {
            entry = _freeList - 1;
            _freeList = _entryNext->Data()[entry];
            --_freeCount;
        }
        else
        {
            if (_keys == nullptr || _count == _keys->Length())
                Resize(_count == 0 ? 4 : _count * 2);
            entry = _count++;
        }
        const int32_t hash = VortanHash(key) & 0x7FFFFFFF;
        int32_t& bucket = _buckets->Data()[hash % _buckets->Length()];
        _entryHash->Data()[entry] = hash;
        _entryNext->Data()[entry] = bucket;
        _keys->Data()[entry] = key;
        _values->Data()[entry] = value;
        bucket = entry + 1;
        ++_version;
        return true;
    }
    // Grows the entry arrays and rebuilds the chains (no entry is free when this runs).
    void Resize(int32_t capacity)
    {
        ArrayOf<int32_t>* next = ArrayOf<int32_t>::New(capacity);
        ArrayOf<int32_t>* hashes = ArrayOf<int32_t>::New(capacity);
        ArrayOf<K>* keys = ArrayOf<K>::New(capacity);
        ArrayOf<V>* values = ArrayOf<V>::New(capacity);
        ArrayOf<int32_t>* buckets = ArrayOf<int32_t>::New(capacity);
        for (int32_t i = 0; i < _count; ++i)
        {
            hashes->Data()[i] = _entryHash->Data()[i];
            keys->Data()[i] = _keys->Data()[i];
            values->Data()[i] = _values->Data()[i];
            int32_t& bucket = buckets->Data()[hashes->Data()[i] % capacity];
            next->Data()[i] = bucket;
            bucket = i + 1;
        }
        _buckets = buckets;
        _entryNext = next;
        _entryHash = hashes;
        _keys = keys;
        _values = values;
    }

    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = Dictionary;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(_buckets, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_entryNext, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_entryHash, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_keys, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_values, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_count, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_freeList, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_freeCount, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_version, kVortanFieldAttrPrivate);
        VORTAN_METHOD(get_Count, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(get_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(set_Item, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(Add, kVortanMethodAttrPublic);
        VORTAN_METHOD(TryGetValue, kVortanMethodAttrPublic);
        VORTAN_METHOD(ContainsKey, kVortanMethodAttrPublic);
        VORTAN_METHOD(Remove, kVortanMethodAttrPublic);
        VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
    }
};
// A last-in first-out stack over a growable array.
template <class T>
class Stack : public Object
{
public:
    static VortanClass* StaticClass()
    {
        static VortanClass* const s_Class = VortanInflateGenericClass(
            VortanCorlibStackDefinition(), {VortanClassOf<T>()}, static_cast<int32_t>(sizeof(Stack)), &RegisterMembers);
        return s_Class;
    }
    static Stack* New() { return VortanNew<Stack>(); }

    int32_t get_Count() { return _size; }
    void Push(T item)
    {
        if (_array == nullptr || _size == _array->Length())
        {
            ArrayOf<T>* grown = ArrayOf<T>::New(_size == 0 ? 4 : _size * 2);
            if (_size > 0)
                std::memcpy(static_cast<void*>(grown->Data()), _array->Data(), sizeof(T) * _size);
            _array = grown;
        }
        _array->Data()[_size++] = item;
        ++_version;
    }
    T Pop()
    {
        if (_size == 0)
            VortanThrow<InvalidOperationException>("Stack empty.");
        T item = _array->Data()[--_size];
        _array->Data()[_size] = T{}; // drop the reference the freed slot held
        ++_version;
        return item;
    }
    T Peek()
    {
        if (_size == 0)
            VortanThrow<InvalidOperationException>("Stack empty.");
        return _array->Data()[_size - 1];
    }
    bool Contains(T item)
    {
        for (int32_t i = 0; i < _size; ++i)
        {
            if (VortanEquals(_array->Data()[i], item))
                return true;
        }
        return false;
    }
    void Clear()
    {
        if (_size > 0)
            std::memset(static_cast<void*>(_array->Data()), 0, sizeof(T) * _size);
        _size = 0;
        ++_version;
    }

    ArrayOf<T>* _array = nullptr;
    int32_t _size = 0;
    int32_t _version = 0;

private:
    static void RegisterMembers(VortanClassBuilder& builder)
    {
        using ThisClass = Stack;
        VortanMembers<ThisClass> members(builder);
        VORTAN_FIELD(_array, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_size, kVortanFieldAttrPrivate);
        VORTAN_FIELD(_version, kVortanFieldAttrPrivate);
        VORTAN_METHOD(get_Count, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
        VORTAN_METHOD(Push, kVortanMethodAttrPublic);
        VORTAN_METHOD(Pop, kVortanMethodAttrPublic);
        VORTAN_METHOD(Peek, kVortanMethodAttrPublic);
        VORTAN_METHOD(Contains, kVortanMethodAttrPublic);
        VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
    }
};
} // namespace System::Collections::Generic
