#pragma once

// Builder only: proves the Metal chunk's texts by compiling them with the layer's compiler. A text
// proven once is remembered for the process and, when a folder is set, across runs in that folder
// (an empty file named after the text's hash), so building the same content again compiles nothing.

#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

// The folder the content builder keeps its proofs in, beside its executable.
constexpr char kMetalTextCheckFolderName[] = "MetalTextProofs";

// "" keeps proofs for the process only. The folder is made when the first proof is stored.
void SetMetalTextCheckFolder(const std::string& folder);

// Compiles each text not yet proven, on the job workers when there is a job system. The index of the
// first text that does not compile, with the compiler's reason; -1 when all do.
int CheckMetalTexts(const std::vector<core::string>& texts, std::string& reason);
