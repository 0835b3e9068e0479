#pragma once

// Builds a shader's runtime form (ParsedShader.h) from its stored form: sub-shaders, passes with
// their converted render state, stage programs with one variant per usable stored sub-program
// (code and parameters from the program blob), pass references, fallbacks and dependencies found
// by name. Main thread, once per shader (Shader::Build).
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

class Shader;
struct SerializedShader;
struct SerializedSubShader;
struct SerializedPass;
struct SerializedShaderState;
struct SerializedProgram;
struct SerializedSubProgram;

namespace ShadeForm
{
class ParsedShader;
class SubShader;
class Pass;
struct ShaderState;
class Program;
class SubProgram;
} // namespace ShadeForm

// dependencies: instance ids of other shaders; a non-baked build refills it with the shaders its name
// lookups find. Never null.
ShadeForm::ParsedShader* BuildParsedShader(const SerializedShader& stored, std::vector<int32_t>& dependencies, bool baked,
                                           Shader* shader);
// Null when a pass reference cannot be resolved (the whole sub-shader is dropped).
ShadeForm::SubShader* BuildSubShader(const SerializedSubShader& stored, std::vector<int32_t>& dependencies, bool baked,
                                     Shader* shader);
// Null for a deferred-lighting pass on a device without the legacy deferred path.
ShadeForm::Pass* BuildNormalPass(const SerializedPass& stored, Shader* shader);
ShadeForm::Pass* BuildGrabPass(const SerializedPass& stored);
void BuildShaderState(ShadeForm::ShaderState& state, const SerializedShaderState& stored, std::vector<int32_t>& passProperties);
// Baked: among the dependency list only; otherwise through the script mapper, recording what it finds.
Shader* FindDependencyShader(const core::string& name, std::vector<int32_t>& dependencies, bool baked);

// A stage program with one variant per stored sub-program the device can use (one reference, the
// caller's). passProperties: the pass's sorted property-id list the variants' parameter names join.
ShadeForm::Program* CreateProgramFromSerialized(const SerializedProgram& stored, int stage, int gpuProgramID,
                                                std::vector<int32_t>& passProperties, Shader* shader);
ShadeForm::SubProgram* CreateSubProgramFromSerialized(const SerializedSubProgram& stored, std::vector<int32_t>& passProperties,
                                                      Shader* shader);
// True exactly when the device can run programs of the type.
bool IsGpuProgramTypeUsable(int type, Shader* shader);
