#pragma once

#include <cstdint>
#include <type_traits>

// At most kMaxCallback callbacks, packed in registration order; needs no allocation at all.
// An entry registered without user data is called with the list's arguments; one registered with
// user data receives the user data first.
class FixedCallbackList
{
public:
    static constexpr int kMaxCallback = 64;
    using GenericCallback = void (*)();

    FixedCallbackList() = default;

    // Exactly one of the two callbacks is non-null. A full list logs
    // "Callback registration failed. Increase kMaxCallback." and refuses the entry.
    bool Register(GenericCallback callback, GenericCallback callbackWithUserData, void* userData);
    template <class Plain, class WithData>
    bool Register(Plain callback, WithData callbackWithUserData, void* userData)
    {
        return Register(ToGeneric(callback), ToGeneric(callbackWithUserData), userData);
    }
    void Unregister(GenericCallback callback, void* userData);
    template <class Callback>
    void Unregister(Callback callback, void* userData)
    {
        Unregister(ToGeneric(callback), userData);
    }

    // Calls every entry in registration order.
    template <class... Args>
    void Invoke(Args... arguments) const
    {
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            const Entry& entry = m_Entries[i];
            if (entry.hasUserData)
                reinterpret_cast<void (*)(void*, Args...)>(entry.callback)(entry.userData, arguments...);
            else
                reinterpret_cast<void (*)(Args...)>(entry.callback)(arguments...);
        }
    }

    uint32_t GetCount() const { return m_Count; }
    void Clear();

private:
    template <class Function>
    static GenericCallback ToGeneric(Function function)
    {
        if constexpr (std::is_null_pointer_v<Function>)
            return nullptr;
        else
            return reinterpret_cast<GenericCallback>(function);
    }

    struct Entry
    {
        GenericCallback callback;
        void* userData;
        bool hasUserData;
    };

    Entry m_Entries[kMaxCallback] = {};
    uint32_t m_Count = 0;
};
