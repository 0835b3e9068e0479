#pragma once

#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

class StreamReader;
class StreamWriter;

// The binary stream back-ends' handlers. A script field is stored as the engine's own transfer of its
// type stores a native field: primitives in this machine's byte order (1- and 2-byte values padded to 4),
// strings as a byte count and UTF-8, the engine value types as their floats (Matrix4x4 row by row),
// references as file id and path id; arrays as a count and the elements; nested classes as their fields.
const ScriptFieldHandlerFamily& GetStreamWriterFieldHandlers();
const ScriptFieldHandlerFamily& GetStreamReaderFieldHandlers();

// Moves the serialized fields of instance (whose class is klass) after the native fields. scriptCache
// holds the class's compiled lists (null: the lists are built for this call). The calling thread is
// attached to the script runtime for the transfer.
void TransferScriptFields(StreamWriter& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
void TransferScriptFields(StreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
