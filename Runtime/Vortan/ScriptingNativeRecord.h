#pragma once

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Managed classes that own a small native record (a curve, a gradient, offsets, a style) keep its
// address in their first field, right after the object header.
// Records are made and freed under one label by whoever makes or frees them.
constexpr size_t kScriptingNativeRecordOffset = 16;
constexpr MemoryLabel kScriptingNativeRecordLabel = MemoryLabel::Default;

// The record of a wrapper; null for a null wrapper or an empty field.
template <class T>
T* GetScriptingNativeRecord(ScriptingObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    T* record;
    std::memcpy(&record, reinterpret_cast<unsigned char*>(wrapper) + kScriptingNativeRecordOffset, sizeof(record));
    return record;
}

template <class T>
void SetScriptingNativeRecord(ScriptingObject* wrapper, T* record)
{
    std::memcpy(reinterpret_cast<unsigned char*>(wrapper) + kScriptingNativeRecordOffset, &record, sizeof(record));
}

// Internal calls only: a null wrapper or an empty field raises NullReferenceException "GetRef".
template <class T>
T& GetScriptingNativeRecordOrRaise(ScriptingObject* wrapper)
{
    T* record = GetScriptingNativeRecord<T>(wrapper);
    if (record == nullptr)
        RaiseNullException("GetRef");
    return *record;
}
