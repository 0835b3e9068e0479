#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Vortan/Serialization/ScriptFieldCommands.h"

// The stored node shapes of the script field kinds that are plain numbers in memory (primitives and the
// engine value structs): one table drives the type-tree declaration, the converting read and the byte
// reversal of the swapped read, so the three always agree on names, types and order.

struct ScriptStoredNode
{
    const char* name;      // null for the field node itself (named after the field)
    const char* typeName;
    int32_t byteSize;      // leaves: 1, 2, 4 or 8; composites: 0
    TransferMetaFlags metaFlags;
    int32_t version;       // 1 unless set
    int32_t memoryOffset;  // of a leaf, from the start of the value in memory
    bool keepByteOrder;    // a packed colour: its bytes are r, g, b, a in files of either byte order
    const ScriptStoredNode* children;
    int32_t childCount;
};

// The node of a value of kind; null for strings, wrappers, references and None.
const ScriptStoredNode* ScriptValueStoredNode(ScriptFieldKind kind);

// Whether a 1- or 2-byte value, whose node is followed by padding to 4.
bool ScriptKindAlignsAfter(ScriptFieldKind kind);

// The type name of a reference field to a class named className: "PPtr<$" + className + ">". The text
// grows with the name (never cut).
core::string ScriptReferenceTypeName(const char* className);

// Declares node under the builder's current node, named name, with the given metaflags added to its own.
void DeclareScriptStoredNode(TypeTreeBuilder& builder, const ScriptStoredNode& node, const char* name,
                             const void* address, TransferMetaFlags metaFlags);
// The string node: "string" over an "Array" of "char", padded after the array.
void DeclareScriptStringNode(TypeTreeBuilder& builder, const char* name, const void* address, TransferMetaFlags metaFlags);
// The reference node of the given type name: "m_FileID" and "m_PathID".
void DeclareScriptReferenceNode(TypeTreeBuilder& builder, const char* name, const char* typeName, TransferMetaFlags metaFlags);

// Reads the field entered by the reader (a non-zero BeginTransfer result) into value, by the node's
// shape: leaves by position, composites child by child (children not stored keep their bytes).
void ReadEnteredScriptStoredNode(ConvertingBinaryReader& reader, const ScriptStoredNode& node, unsigned char* value);
// Enters node's field `name` and reads it; 0 when not stored (value untouched), else the entry result.
int ReadScriptStoredNode(ConvertingBinaryReader& reader, const ScriptStoredNode& node, const char* name,
                         unsigned char* value);

// Reverses, in place, every leaf of count consecutive values of node's shape read as raw bytes in the
// other byte order (a packed colour is left as it is).
void ReverseScriptStoredValues(const ScriptStoredNode& node, unsigned char* values, int32_t valueBytes, int32_t count);
