#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Component": its links and tag test; "TavixEngine.Behaviour": the enabled state. The
// component's searches and messages are in ScriptObjectBindings.h.
VORTAN_DECLARE_INTERNAL_CALL(Component_get_transform, "TavixEngine.Component::get_transform()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Component_get_gameObject, "TavixEngine.Component::get_gameObject()",
                             ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Component_CompareTag, "TavixEngine.Component::CompareTag(System.String)",
                             bool(ScriptingObject* self, ScriptingString* tag))
VORTAN_DECLARE_INTERNAL_CALL(Behaviour_get_enabled, "TavixEngine.Behaviour::get_enabled()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Behaviour_set_enabled, "TavixEngine.Behaviour::set_enabled(System.Boolean)",
                             void(ScriptingObject* self, bool enabled))
VORTAN_DECLARE_INTERNAL_CALL(Behaviour_get_isActiveAndEnabled, "TavixEngine.Behaviour::get_isActiveAndEnabled()",
                             bool(ScriptingObject* self))
