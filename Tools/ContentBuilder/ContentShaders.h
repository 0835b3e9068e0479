#pragma once

#include <string>
#include <vector>

class Shader;

// The content builder's shaders: every "*.shader" description of a folder (with the GLSL program
// files it names, read from the same folder) becomes a Shader object whose programs sit in the GLES 3
// platform chunk. Dependencies are resolved by shader name among the shaders of the folder; a name
// the folder does not hold fails the build. The shaders are registered with runtime ids and owned
// by the caller (DestroyContentShaders). Main thread.
bool BuildContentShaders(const std::string& folder, std::vector<Shader*>& shaders, std::string& error);
void DestroyContentShaders(std::vector<Shader*>& shaders);

// Writes the shaders as one serialized file (local ids 1, 2, ... in order).
bool WriteContentShaders(const std::vector<Shader*>& shaders, const std::string& path);

// The file the content builder writes the shaders to, inside the player data folder.
constexpr const char* kContentShadersFileName = "shaders.assets";
