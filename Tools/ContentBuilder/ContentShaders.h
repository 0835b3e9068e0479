#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

class Shader;

// A shader the builder writes: its name and where it is stored (persistence path, local id). The
// script mapper of the global managers lists every one.
struct ContentShaderEntry
{
    core::string name;
    std::string path;
    int64_t localID;
};

// One "*.shader" description (its program files beside it) as a Shader object with a runtime id,
// owned by the caller; null with error set when it does not build. namedShaders: the other shaders
// it names.
Shader* BuildContentShader(const std::string& descriptionPath, std::vector<core::string>& namedShaders, std::string& error);

// The content builder's shaders: every "*.shader" description of a folder (with the GLSL program
// files it names, read from the same folder) becomes a Shader object whose programs sit in the GLES 3
// platform chunk and, rewritten for the Metal layer, in the Metal chunk. Dependencies are resolved by shader name among the shaders of the folder; a name
// the folder does not hold fails the build. The shaders are registered with runtime ids and owned
// by the caller (DestroyContentShaders). Main thread.
bool BuildContentShaders(const std::string& folder, std::vector<Shader*>& shaders, std::string& error);
void DestroyContentShaders(std::vector<Shader*>& shaders);

// Writes the shaders as one serialized file (local ids 1, 2, ... in order). listing (when given)
// receives an entry per shader under the persistence path storedPath.
bool WriteContentShaders(const std::vector<Shader*>& shaders, const std::string& path, const std::string& storedPath = "",
                         std::vector<ContentShaderEntry>* listing = nullptr);

// The file the content builder writes the shaders to, inside the player data folder.
constexpr const char* kContentShadersFileName = "shaders.assets";

// The listing WriteContentShaders gives for the shaders of folder, without writing them.
bool ListContentShaders(const std::string& folder, const std::string& storedPath, std::vector<ContentShaderEntry>& listing,
                        std::string& error);
