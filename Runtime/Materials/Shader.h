#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

// A shader asset: its parsed form (SerializedShader) until the runtime form is built from it, the
// program blob of the running platform (the decompressed chunk read at load), the shaders it depends
// on, and whether it was baked.
class Shader : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Shader, NamedObject)
    TAVIX_DECLARE_TRANSFER(Shader)

public:
    Shader(MemoryLabel label, ObjectCreationMode mode);
    ~Shader() override;

    // Null once the runtime form has been built from it. A transfer of a shader without one reads or
    // writes an empty parsed form.
    SerializedShader* GetParsedForm() { return m_ParsedForm.get(); }
    const SerializedShader* GetParsedForm() const { return m_ParsedForm.get(); }
    void SetParsedForm(std::unique_ptr<SerializedShader> form) { m_ParsedForm = std::move(form); }

    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // Builder only: the program chunks a write stores, one per compiler platform, in chunk order.
    // A shader read from a file never carries them: its writes store an empty blob table.
    void SetBuilderProgramChunks(std::vector<PlatformProgramChunk> chunks) { m_BuilderProgramChunks = std::move(chunks); }

private:
    template <class TransferFunction>
    void TransferProgramBlobTable(TransferFunction& transfer);
    void LoadPlatformProgramBlob(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
                                 const dynamic_array<uint32_t>& compressedLengths,
                                 const dynamic_array<uint32_t>& decompressedLengths,
                                 const dynamic_array<uint8_t>& compressedBlob);

    std::unique_ptr<SerializedShader> m_ParsedForm;
    dynamic_array<uint8_t> m_ProgramBlob{MemoryLabel::Shader};
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    std::vector<PlatformProgramChunk> m_BuilderProgramChunks;
};
