#pragma once

#include "Runtime/Objects/Object.h"

// The common base of game objects, components and named objects; it adds no field and no behaviour.
class EditorExtension : public Object
{
    TAVIX_DECLARE_OBJECT(EditorExtension, Object)

public:
    EditorExtension(MemoryLabel label, ObjectCreationMode /*mode*/) : Object(label) {}
};
