#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

struct ShaderPassContext;
class ShaderPropertySheet;
namespace ShadeForm
{
class ParsedShader;
class Pass;
} // namespace ShadeForm

// A shader asset: its parsed form (SerializedShader) until the runtime form is built from it, the
// program blob of the running platform (the decompressed chunk read at load), the shaders it depends
// on, and whether it was baked. After the build it holds its runtime form (ParsedShader.h) or the
// shared error form, and answers what renderers ask of it. The repair lists and the error form are
// process-wide (main thread).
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

    const char* GetName() const override;
    void SetName(const char* name) override;
    core::string GetNameString() const { return GetName(); }

    void OnAfterLoad(unsigned modeFlags) override;
    void OnAfterLoadThreaded() override;
    void CleanupBeforeDestroy() override;

    // The runtime form in use (own or the shared error form); null only before a build.
    ShadeForm::ParsedShader* GetRuntimeForm() const { return m_RuntimeForm; }
    bool NeedsRebuild() const { return m_NeedsRebuild; }
    static bool IsSupported(const Shader* shader);
    static int GetActiveSubShaderIndex(const Shader* shader);
    // The pass that casts shadows for the sub-shader (the shader-wide first one when the sub-shader's
    // own index is unknown); null when it casts none.
    static ShadeForm::Pass* FindShadowCasterPass(Shader* shader, int subShaderIndex, int& passIndexOut);
    ShadeForm::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    static int FindSubShaderWithTag(const Shader* shader, int tag, int value);
    // A new sheet (label Shader, values under label) copied from the runtime form's defaults; the
    // caller releases it. Empty without a runtime form.
    static ShaderPropertySheet* CreateDefaultPropertySheet(const Shader* shader, MemoryLabel label);
    void UpdatePostBuildInfo();

    // The error shader's runtime form once the error shader was looked up; the shared form of every
    // shader without a usable one of its own.
    static ShadeForm::ParsedShader* GetErrorRuntimeForm() { return s_ErrorRuntimeForm; }
    static Shader* GetErrorShaderObject() { return s_ErrorShader; }
    static void SetErrorShader(Shader* shader);
    static Shader* GetClearShader();
    // Replaces the clear shader the built-in resources give (tools and tests; null looks it up again).
    static void SetClearShader(Shader* shader);
    // Graphics shutdown: the error form is destroyed and the next start-up resets the globals.
    static void ReleaseErrorRuntimeForm();
    static int GetGlobalMaximumLOD();

    // Render-time repair: the shader is put on the error form, or loses its unsupported sub-shaders,
    // at the next UpdateAllActiveSubShaders (after each camera and once per frame, main thread).
    static void QueueForErrorForm(const Shader* shader);
    static void QueueForSubShaderReselect(const Shader* shader);
    static void UpdateAllActiveSubShaders();
    static size_t GetQueuedForErrorFormCount();
    static size_t GetQueuedForReselectCount();

    const dynamic_array<uint8_t>& GetProgramBlob() const { return m_ProgramBlob; }
    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    std::vector<PPtr<Shader>>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // Builder only: the program chunks a write stores, one per compiler platform, in chunk order.
    // A shader read from a file never carries them: its writes store an empty blob table.
    void SetBuilderProgramChunks(std::vector<PlatformProgramChunk> chunks) { m_BuilderProgramChunks = std::move(chunks); }

private:
    void Build();
    static ShadeForm::ParsedShader* CreateRuntimeForm(const SerializedShader& stored, std::vector<int32_t>& dependencies,
                                                      bool baked, Shader* shader);
    void DestroyOwnRuntimeForm();
    void FindFirstShadowCasterPass();

    template <class TransferFunction>
    void TransferProgramBlobTable(TransferFunction& transfer);
    void LoadPlatformProgramBlob(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
                                 const dynamic_array<uint32_t>& compressedLengths,
                                 const dynamic_array<uint32_t>& decompressedLengths,
                                 const dynamic_array<uint8_t>& compressedBlob);

    ShadeForm::ParsedShader* m_RuntimeForm = nullptr;
    ShadeForm::Pass* m_ShadowCasterPass = nullptr;
    int m_ShadowCasterPassIndex = 0;
    core::string m_ShaderName;
    bool m_NeedsRebuild = false;
    std::unique_ptr<SerializedShader> m_ParsedForm;
    dynamic_array<uint8_t> m_ProgramBlob{MemoryLabel::Shader};
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    std::vector<PlatformProgramChunk> m_BuilderProgramChunks;

    static ShadeForm::ParsedShader* s_ErrorRuntimeForm;
    static Shader* s_ErrorShader;
};
