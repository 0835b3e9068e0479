#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// The fixed names of the values the device maintains for shaders. A name's position in its table is
// the index of its value in the device's built-in tables (GfxDevice::GetBuiltinVector ...). Aliases
// map older spellings onto the same index. The tables are built once on first use (thread-safe) and
// are immutable afterwards; every function here may run on any thread.

constexpr int kBuiltinMatrixInstanceCount = 6;
constexpr int kBuiltinVectorNameCount = 110;
constexpr int kBuiltinMatrixNameCount = 19;
constexpr int kBuiltinTextureNameCount = 22;

// Builds the sorted lookup tables now rather than on the first lookup; a second call does nothing.
void CreateBuiltinNameRegistry();

// Exact, case-sensitive match (aliases included); stores the index when found and index is not null.
bool FindBuiltinMatrixInstance(const char* name, int* index);
bool FindBuiltinVector(const char* name, int* index);
bool FindBuiltinMatrix(const char* name, int* index);
bool FindBuiltinTexture(const char* name, int* index);

// The canonical name at an index; "<noninit>" for any index outside the table.
const char* GetBuiltinMatrixInstanceName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTextureName(int index);

// Every name and alias of the vector, matrix and texture tables, in that table order, with its table
// (0 vector, 1 matrix, 2 texture) and index.
using BuiltinNameVisitor = void (*)(void* userData, const char* name, int table, int index);
void EnumerateBuiltinParamNames(BuiltinNameVisitor visitor, void* userData);

// Element count of the array that starts at the index (1 for plain values and outside the table).
uint16_t GetBuiltinVectorArraySize(int index);
uint16_t GetBuiltinMatrixArraySize(int index);

// True when the name ends with "[0]" (stored in endsWithIndex) or arraySize is above 1.
bool IsArrayParameterName(const char* name, int length, int arraySize, bool* endsWithIndex);

// The bodies of every "#ifdef <define>" block of source (nested conditionals kept whole), concatenated.
// With remainder, the text outside those blocks goes there (the end of line after each closing
// "#endif" dropped). A name that only starts with define ("VERTEXLIGHT") opens no block; a block
// without its "#endif" ends the search.
core::string ExtractDefineBlocks(const core::string& define, const core::string& source, core::string* remainder);

// A copy with a-z turned into A-Z; other bytes unchanged.
core::string ToUpperCopy(const core::string& text);
