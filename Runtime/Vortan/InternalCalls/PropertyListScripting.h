#pragma once

#include "Platform/Shell/PropertyList.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Property lists to script collections and back, for the notifications' userInfo. Script methods are
// found by name and parameter count on the object's class and its bases and called on the calling
// thread. A key or value of a kind with no counterpart raises the engine's exception "Invalid key/value
// type." in the calling script, as does nesting deeper than kMaxPropertyListDepth (a collection that
// contains itself). Numbers of a type code with no script form are left out.

constexpr const char* kInvalidKeyValueType = "Invalid key/value type.";

// A new System.Collections.Hashtable of the dictionary's entries.
ScriptingObject* PropertyListDictionaryToScript(const PropertyListValue& dictionary);
// One value; null for a value that converts to nothing.
ScriptingObject* PropertyListValueToScript(const PropertyListValue& value);

// The entries of a script IDictionary as a property-list dictionary.
PropertyListValue ScriptDictionaryToPropertyList(ScriptingObject* dictionary);
