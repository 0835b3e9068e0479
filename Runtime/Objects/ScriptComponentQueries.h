#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"

struct VortanClass;

// What the script layer says about a script class, answered by the layer once it registers its
// queries (AttributeHelperEngine); until then no class forbids a second instance and none requires more.
// Adding components (AddComponent) reads them. Main thread.
struct ScriptComponentQueries
{
    // The class in klass's ancestry that allows one instance per game object; null when none.
    VortanClass* (*getParentTypeDisallowingMultipleInclusion)(VortanClass* klass);
    // The classes klass requires, in declaration order (nulls are skipped).
    void (*getRequiredComponents)(VortanClass* klass, dynamic_array<VortanClass*>& result);
};
// Answers the queries it replaces.
const ScriptComponentQueries* SetScriptComponentQueries(const ScriptComponentQueries* queries);
// The registered queries, or null.
const ScriptComponentQueries* GetScriptComponentQueries();
