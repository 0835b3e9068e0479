#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Objects/ScriptingObject.h"

struct TypeRecord;

// The argument of one engine message, built by the sender on its stack and read by the handlers
// during the call only. The value holds an int, a float, a bool or an object pointer, as the type
// says; a script object travels with the "VortanObject" type.
struct MessageData
{
    const TypeRecord* type = nullptr; // null: no argument
    uint64_t value = 0;
    ScriptingObjectPtr scriptObject = nullptr;

    MessageData() = default;

    void SetInt(int32_t data, const TypeRecord* argumentType)
    {
        type = argumentType;
        value = static_cast<uint64_t>(static_cast<uint32_t>(data));
    }
    void SetFloat(float data, const TypeRecord* argumentType)
    {
        type = argumentType;
        uint32_t bits;
        std::memcpy(&bits, &data, sizeof(bits));
        value = bits;
    }
    void SetBool(bool data, const TypeRecord* argumentType)
    {
        type = argumentType;
        value = data ? 1u : 0u;
    }
    // Objects and records passed by address (a collider, a collision); not owned.
    void SetPointer(const void* data, const TypeRecord* argumentType)
    {
        type = argumentType;
        value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
    }
    void SetScriptObject(ScriptingObjectPtr object, const TypeRecord* argumentType)
    {
        type = argumentType;
        value = 0;
        scriptObject = object;
    }

    int32_t GetInt() const { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        float data;
        std::memcpy(&data, &bits, sizeof(data));
        return data;
    }
    bool GetBool() const { return value != 0; }
    template <class T>
    T* GetPointer() const
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(value));
    }
};
