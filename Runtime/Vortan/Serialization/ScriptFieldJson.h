#pragma once

#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

class JsonTransferReader;
class JsonTransferWriter;

// The JSON back-ends' handlers: each script field is a member named after the field, engine value types
// and nested classes are objects, arrays and lists are JSON arrays. Their lists join every class's cache
// through the two builders the JSON module registers at engine start.
const ScriptFieldHandlerFamily& GetJsonWriterFieldHandlers();
const ScriptFieldHandlerFamily& GetJsonReaderFieldHandlers();

void RegisterJsonScriptFieldBuilders();
void UnregisterJsonScriptFieldBuilders();

// An object's script fields as members of the current JSON object (the writer) or from them (the
// reader). Missing members leave their fields as they were, except arrays of numbers and engine values,
// which become empty.
void TransferScriptFields(JsonTransferWriter& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
void TransferScriptFields(JsonTransferReader& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
