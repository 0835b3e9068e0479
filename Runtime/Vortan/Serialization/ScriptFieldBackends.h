#pragma once

#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

class ConvertingBinaryReader;
class PPtrRemapper;
class SwappingStreamReader;
class TypeTreeBuilder;

// The back-ends that describe, convert, byte-swap and remap script fields. Their stored forms are those
// of the stream back-ends (ScriptFieldStream.h) with a type-tree node per field (ScriptFieldStoredForms.h).
//
// - Type tree: one node per field named after it; nothing is read or written. Without an instance
//   (null) the tree is built from the class alone.
// - Converting read: each field is looked up by name in the stored tree (then under the names of its
//   FormerlySerializedAs attributes); a field not stored keeps its value, one stored under another type
//   goes through the reader's conversion functions. Strings, wrappers and references change only when
//   their field is stored.
// - Swapped read: the stream form written in the other byte order (a packed colour keeps its bytes).
//   Its list is built for each transfer.
// - Remapping: the references a class's fields can hold (references, styles, nested classes and
//   arrays of them) pass through the remapper; with write-back a reference field takes the object of
//   the answer (null when it names none or an object of another class).
const ScriptFieldHandlerFamily& GetTypeTreeFieldHandlers();
const ScriptFieldHandlerFamily& GetConvertingReaderFieldHandlers();
const ScriptFieldHandlerFamily& GetSwappingReaderFieldHandlers();
const ScriptFieldHandlerFamily& GetRemapperFieldHandlers();

// Every overload attaches the calling thread to the script runtime for the call; scriptCache holds the
// class's compiled lists (null: built for this call).
void TransferScriptFields(TypeTreeBuilder& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
void TransferScriptFields(ConvertingBinaryReader& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
void TransferScriptFields(SwappingStreamReader& transfer, ScriptingObject* instance, ScriptingClass* klass);
void TransferScriptFields(PPtrRemapper& transfer, ScriptingObject* instance, ScriptingClass* klass,
                          VortanScriptCache* scriptCache);
