#pragma once

#include <memory>
#include <string>

#include "Runtime/Materials/ShaderProgramBlob.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"

// A built sub-program's code as bytes (a GLES entry's source, a Metal entry's program data).
inline std::string CodeOf(const SerializedSubProgram& program)
{
    return std::string(program.m_Code.begin(), program.m_Code.end());
}

// The stored variant's entry in a chunk's program blob, parsed; null when the blob lacks it.
inline std::unique_ptr<SerializedSubProgram> EntryOf(const dynamic_array<uint8_t>& programBlob, const SerializedSubProgram& stored)
{
    ProgramBlobView blob(programBlob);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    if (!blob.GetEntry(stored.m_BlobIndex, begin, end))
        return nullptr;
    return ParseBinaryProgramEntry(begin, end);
}

// A shader built from a description whose passes all read the one program text; error says why not.
inline bool BuildOneProgramShader(const core::string& description, const core::string& program, ShaderSourceBuildResult& result,
                                  core::string& error)
{
    return BuildShaderFromSource(
        description,
        [&program](const core::string&, core::string& text) {
            text = program;
            return true;
        },
        result, error);
}
