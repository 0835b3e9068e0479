#pragma once

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/InternedName.h"

// The base of named assets: an object with a stored name.
class NamedObject : public EditorExtension
{
    TAVIX_DECLARE_OBJECT(NamedObject, EditorExtension)
    TAVIX_DECLARE_TRANSFER(NamedObject)

public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Valid until the name changes or the object is destroyed.
    const char* GetName() const override { return m_Name.c_str(); }
    // An equal text keeps the current name (and its shared copy); another is interned under the
    // object's own label. Null is refused with an error.
    void SetName(const char* name) override;

private:
    InternedName m_Name;
};
