#pragma once

#include "Runtime/Objects/ObjectLifetime.h"

// An engine object made for one test and destroyed with it.
template <class T>
struct ObjectHolder
{
    T* object = NewObject<T>();
    ~ObjectHolder() { DestroyAndFreeObject(object); }
    ObjectHolder() = default;
    ObjectHolder(const ObjectHolder&) = delete;
    ObjectHolder& operator=(const ObjectHolder&) = delete;
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
};
