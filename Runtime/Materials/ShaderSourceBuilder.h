#pragma once

// Builder only (the content builder and tests): a shader from its source description, a JSON text
// with the shader's name, properties, fallback, named dependencies and sub-shaders with their tags,
// passes, pass state and program file. A program file is GLSL ES 3.00 text with an `#ifdef VERTEX`
// and an `#ifdef FRAGMENT` block; its vertex inputs use the device's attribute names (one per
// vertex channel) and its uniforms are named after the shader's properties or built-in values.
// A pass may list keyword sets ("keywords": ["", "FOO", "FOO BAR"]): each set is one variant, its
// keywords defined after the "#version" line. The programs go into the GLES 3 platform chunk (the
// first chunk); the second, the Metal chunk, holds each of them rewritten for the Metal layer at the
// same blob index, each text compiled once to prove it (Tools/ContentBuilder/README.md). A shader read
// from a file never passes through here.

#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"

struct ShaderSourceBuildResult
{
    std::unique_ptr<SerializedShader> parsedForm;
    std::vector<PlatformProgramChunk> chunks;
    // Every other shader the source names (fallback, dependencies, passes used from other shaders),
    // once each, in first-mention order.
    std::vector<core::string> namedShaders;
};

// Reads a program file named by the description; false when it cannot.
using ShaderSourceFileReader = std::function<bool(const core::string& fileName, core::string& text)>;

// False with a message in error when the description or a program is malformed.
bool BuildShaderFromSource(const core::string& description, const ShaderSourceFileReader& readFile,
                           ShaderSourceBuildResult& result, core::string& error);
