#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// What the script layer says about a script class, answered by the layer once it registers its
// queries (AttributeHelperEngine); until then no class forbids a second instance and none requires more.
// Adding components (Runtime/Player/AddComponent) reads them. Main thread.
struct ScriptComponentQueries
{
    // The class in klass's ancestry that allows one instance per game object; null when none.
    ScriptingClass* (*getParentTypeDisallowingMultipleInclusion)(ScriptingClass* klass);
    // The classes klass requires, in declaration order (nulls are skipped).
    void (*getRequiredComponents)(ScriptingClass* klass, dynamic_array<ScriptingClass*>& result);
};
// Answers the queries it replaces.
const ScriptComponentQueries* SetScriptComponentQueries(const ScriptComponentQueries* queries);
// The registered queries, or null.
const ScriptComponentQueries* GetScriptComponentQueries();
