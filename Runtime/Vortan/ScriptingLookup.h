#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Classes and methods of the script runtime found by name. Every class lookup ends in
// VortanManager::FindClass, so before the manager has loaded its assemblies only the core library is
// found. The plain forms are silent; the Require forms log one error per miss. No state, no locks.

// --- Classes --------------------------------------------------------------------------------------
ScriptingClass* GetScriptingClassByName(const char* assembly, const char* namespaze, const char* name);
// As above; "Outer/Inner" walks nested classes.
ScriptingClass* LookupScriptingClass(const char* assembly, const char* namespaze, const char* name);
// Logs "Unable to find type [assembly]namespace.name" on a miss.
ScriptingClass* RequireScriptingClass(const char* assembly, const char* namespaze, const char* name);
// The engine assembly under its namespaces, in a fixed order; the first hit wins.
ScriptingClass* GetEngineClassByName(const char* name);

// --- Methods --------------------------------------------------------------------------------------
enum ScriptingMethodFilter : int
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8, // do not search the bases
};
constexpr int kScriptingAnyParameterCount = -1;

// The first method of that name (byte-wise) in iterator order that passes the count and the filter
// flags, in the class and then, unless kScriptingMethodThisClassOnly, in its bases.
ScriptingMethod* ScriptingFindMethodFiltered(ScriptingClass* klass, const char* name, int parameterCount, int flags);
ScriptingMethod* ScriptingFindMethod(ScriptingClass* klass, const char* name, int parameterCount);
ScriptingMethod* FindMethodInClassOrNull(ScriptingClass* klass, const char* name); // null class: null
ScriptingMethod* LookupScriptingMethod(const char* assembly, const char* namespaze, const char* className,
                                       const char* methodName);
// Logs "Unable to find method m in [assembly]namespace.class" on a miss.
ScriptingMethod* RequireScriptingMethod(const char* assembly, const char* namespaze, const char* className,
                                        const char* methodName);
// Silent; no nested names.
ScriptingMethod* LookupMethodByClassName(const char* assembly, const char* namespaze, const char* className,
                                         const char* methodName);
ScriptingMethod* FindMethodInHierarchy(ScriptingClass* klass, const char* name, int flags);
// The first of the class's own methods of that name, walking towards the bases and stopping before
// stopClass: finds overrides, never the base implementation.
ScriptingMethod* FindMethodBelowClass(const char* name, ScriptingClass* klass, ScriptingClass* stopClass);
// Moves from a generic definition to its base until a non-generic class or stopClass is reached.
ScriptingClass* SkipGenericDefinitions(ScriptingClass* klass, ScriptingClass* stopClass);

// --- Reflection recognisers -----------------------------------------------------------------------
bool IsGenericDictionaryClass(ScriptingClass* klass);
bool IsGenericListClass(ScriptingClass* klass);
// The list's backing array field (the second field); null for other classes.
ScriptingField* GetListItemsField(ScriptingClass* klass);
bool IsPublicFieldFlags(uint32_t fieldFlags);
core::string UnsupportedEnumFieldMessage(ScriptingField* field);
