#pragma once

#include <cstdint>

#include "Runtime/Objects/ObjectDeclaration.h"

class Object;
struct TypeRecord;

// The built-in resources by name and exact class, as the layers below the player read them: the
// player's catalogue (Runtime/Player/BuiltinResourceManager) answers while it exists. Main thread.
class BuiltinResourceLookup
{
public:
    virtual ~BuiltinResourceLookup() = default;

    // Whether the catalogue has been filled.
    virtual bool IsLoaded() const = 0;
    // 0 when no row has exactly that name and class. Never loads.
    virtual int32_t GetResourceInstanceID(const TypeRecord* type, const char* name) const = 0;
    // The object, loaded when needed; null (with the catalogue's error) when missing.
    virtual Object* GetResource(const TypeRecord* type, const char* name) const = 0;
    template <class T>
    T* GetResource(const char* name) const
    {
        return static_cast<T*>(GetResource(TypeOf<T>(), name));
    }
};

// The catalogue in use, or null before it is made and after it is gone.
BuiltinResourceLookup* GetBuiltinResourceLookup();
void SetBuiltinResourceLookup(BuiltinResourceLookup* resources);
