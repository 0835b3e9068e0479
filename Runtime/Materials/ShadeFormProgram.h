#pragma once

// One shader stage of a pass: its compiled keyword variants and the choice among them.
//   ShadeForm::SubProgram  one variant: keywords, code until its GPU program exists, layout, bindings
//   ShadeForm::Program     the variants of one stage, the exact-match cache, the unsupported list
// Variants are built from the stored shader by ShaderRuntimeBuild.cpp; passes choose them
// (ShadeFormPass.cpp).
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/SpinReadWriteLock.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Materials/ShaderKeywords.h"

class GpuProgram;
class GpuProgramParamLayout;
struct DisplayListPatches;
class ShaderPropertySheet;

namespace ShadeForm
{
constexpr int kVertexChannelBindingCount = 8;

// A variant. Owned by its Program; destroyed through the device's DestroySubProgram.
class SubProgram
{
public:
    // code: the program's binary code, handed to the device unchanged. usedNames: the shader's sorted
    // list that program creation adds its parameter names to (may be null).
    SubProgram(const char* shaderName, int programType, const dynamic_array<uint8_t>& code, std::vector<int32_t>* usedNames,
               const ShaderKeywordSet& keys);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Creates the GPU program when it does not exist yet; safe when two threads race (one program
    // survives, the other goes back to the device).
    void CreateGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    // Has a GPU program that the device can run.
    bool IsUsable() const;
    GpuProgramParamLayout& GetParams() { return *m_Params; }
    const GpuProgramParamLayout& GetParams() const { return *m_Params; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int GetProgramType() const { return m_ProgramType; }
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }
    const core::string& GetName() const { return m_Name; }

    // Parameter layout building (before the GPU program exists); names join the sorted list.
    void AddVectorParam(const char* name, int index, int arraySize, int type, int dim, int constantBuffer,
                        std::vector<int32_t>* names);
    void AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount, int constantBuffer,
                        std::vector<int32_t>* names);
    // kind: 0 written from the layout, 1 instancing values. Returns the buffer's position.
    int AddConstantBuffer(const char* name, int size, int bindIndex, int kind);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dimension, std::vector<int32_t>* names);
    void AddUAVParam(const char* name, int index, int originalIndex, std::vector<int32_t>* names);
    void AddBufferParam(const char* name, int index, std::vector<int32_t>* names);
    size_t GetTextureParamCount() const;
    size_t GetUAVParamCount() const;
    void FinishParams();
    // Appends the layout's parameter block: material values, then the context's, then built-ins.
    // patches: see GpuProgramParamLayout::WriteValues.
    void WriteValues(const ShaderPropertySheet& material, const ShaderPropertySheet& context, dynamic_array<uint8_t>& out,
                     DisplayListPatches* patches = nullptr) const;

    // The channel mask the program reads (1 until creation reports one); pass application hands
    // callers a pointer to it.
    int32_t m_ChannelInfo = 1;
    // Vertex channel -> input slot, -1 unbound.
    int32_t m_ChannelBindings[kVertexChannelBindingCount] = {-1, -1, -1, -1, -1, -1, -1, -1};

private:
    GpuProgramParamLayout* m_Params;
    std::atomic<GpuProgram*> m_GpuProgram{nullptr};
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    core::string m_Name;
    std::vector<int32_t>* m_UsedNames;
};

// popcount(variant & requested) - 16 * popcount(variant & ~requested).
int32_t KeywordMatchScore(const ShaderKeywordSet& requested, const ShaderKeywordSet& variant);

// Status of GetSubProgram.
enum SubProgramStatus : int
{
    kSubProgramUsable = 0,
    kSubProgramRejected = 2, // the best variant cannot run here: it was marked unsupported, retry
};

// The variants of one stage. Reference counted; the last release hands every variant to the device.
class Program : public ThreadSharedObject
{
public:
    Program(int reserveCount, int stage);
    ~Program() override;

    // Keeps a variant with no GPU program yet or a supported one; destroys one whose program the
    // device cannot run and remembers its keywords as unsupported.
    void AddSubProgram(SubProgram* subProgram);
    // The variant for the keywords: the cached one, else the best match (created on first use).
    // Any thread.
    SubProgram* GetSubProgram(const ShaderKeywordSet& keys, ShaderKeywordSet* rejectedKeys, int& status);
    SubProgram* FindBestMatchingSubProgram(const ShaderKeywordSet& keys) const;
    void AddUnsupportedKeywords(const ShaderKeywordSet& keys);
    bool HasVariantIn(const std::vector<ShaderKeywordSet>& list) const;
    // Destroys every variant whose keywords are in the list and empties the cache. Never while
    // another thread may select (jobified rendering).
    void RemoveVariantsIn(const std::vector<ShaderKeywordSet>& list);
    // A copy of the unsupported list, taken under the lock.
    void CopyUnsupportedKeywords(std::vector<ShaderKeywordSet>& out) const;

    size_t GetVariantCount() const { return m_Variants.size(); }
    SubProgram* GetVariant(size_t index) const { return m_Variants[index]; }
    bool HasVariants() const { return m_HasVariants; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    int GetStage() const { return m_Stage; }
    bool UsesShadowKeywords() const { return m_UsesShadowKeywords; }
    void SetUsesShadowKeywords(bool uses) { m_UsesShadowKeywords = uses; }
    // Entries in the exact-match cache, for tests and statistics.
    size_t GetCachedCount() const { return m_CacheCount; }

private:
    struct CacheBucket
    {
        ShaderKeywordSet key;
        uint32_t hash;
        SubProgram* value;
    };
    bool LookupCache(const ShaderKeywordSet& keys, uint32_t hash, SubProgram*& out) const;
    void InsertCache(const ShaderKeywordSet& keys, uint32_t hash, SubProgram* value);
    void ResetCache();

    dynamic_array<SubProgram*> m_Variants;
    dynamic_array<ShaderKeywordSet> m_VariantKeywords;
    dynamic_array<CacheBucket> m_Cache;
    size_t m_CacheCount = 0;
    dynamic_array<ShaderKeywordSet> m_UnsupportedKeywords;
    // Guards the unsupported list, the cache and the variant arrays while searching.
    mutable SpinReadWriteLock m_Lock;
    int32_t m_GpuProgramID = -1;
    int32_t m_Stage;
    bool m_HasVariants = false;
    bool m_UsesShadowKeywords = false;
};
} // namespace ShadeForm
