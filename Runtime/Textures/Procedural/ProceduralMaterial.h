#pragma once

// A material whose textures are computed from a package's graph and a list of named inputs.
//   ProceduralMaterial.cpp          creation, generation state, loading
//   ProceduralMaterialTransfer.cpp  the stored form
// Main thread.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Procedural/SubstanceRecords.h"

class ProceduralTexture;
class SubstanceArchive;
class SubstancePackageData;
class SubstanceLinkedData;
class Texture2D;

// Bits of a procedural material's flag word.
enum ProceduralMaterialFlags : uint32_t
{
    kProceduralOldLoadingBehavior = 1u << 0,
    kProceduralAnimated = 1u << 2,
    kProceduralCloneTexturesPending = 1u << 3,
    kProceduralConstantSizeAndSeed = 1u << 5,
    kProceduralGenerationRequested = 1u << 6,
    kProceduralShareLinkedData = 1u << 7,
    kProceduralReloading = 1u << 9,
    kProceduralBroken = 1u << 11,
    kProceduralReadable = 1u << 12,
    kProceduralAwaitingFirstResults = 1u << 15,
    kProceduralCached = 1u << 16,
    kProceduralCacheInvalid = 1u << 17,
    kProceduralFrozen = 1u << 18,
    kProceduralRegenerateAll = 1u << 19,
};

// The loading behaviours.
enum ProceduralLoadingBehavior : int32_t
{
    kProceduralDoNothing = 0,
    kProceduralGenerate = 1,
    kProceduralBakeAndKeep = 2,
    kProceduralBakeAndDiscard = 3,
    kProceduralCache = 4,
    kProceduralDoNothingAndCache = 5,
};

// A float input value as the integer the kit takes: truncated, saturating at the int range; NaN is 0.
int32_t SaturatingTruncateToInt(double value);

// One image input's pixels on their way to the kit.
struct SubstanceImageInput
{
    int32_t textureInstanceID = 0;
};

// The material's generation state; a copy is the work item that travels to the procedural system's
// worker and back. Shared pieces are reference counted: each copy holds its own references.
struct ProceduralMaterialData
{
    ProceduralMaterialData() = default;
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    // Drops the references to the linked graph, the package data and the shared pieces.
    void ReleaseShared();
    void SetPackageData(SubstancePackageData* data);

    int32_t instanceID = 0;
    SubstanceLinkedData* linkedData = nullptr; // set by the procedural system's linker
    SubstancePackageData* packageData = nullptr;
    core::string prototypeName;
    uint32_t flags = 0;
    std::vector<SubstanceInput> inputs;
    std::vector<SubstanceImageInput> imageInputs;
    std::vector<SubstanceTextureRecord> textureRecords;
    std::map<int32_t, ThreadSharedObject*> sharedPieces;
    Hash128 hash;
    int32_t loadingBehavior = 1;
};

class ProceduralMaterial : public Material
{
    TAVIX_DECLARE_OBJECT(ProceduralMaterial, Material)
    TAVIX_DECLARE_TRANSFER(ProceduralMaterial)

public:
    static constexpr int32_t kDefaultSizeLog2 = 9;
    static constexpr int32_t kDefaultAnimationUpdateRate = 42;

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    // A new material with a run-time instance id, reset and after-loaded in mode.
    static ProceduralMaterial* Create(unsigned modeFlags);
    // A renderer's own copy (Material::GetInstantiatedMaterial): same package, graph, size and inputs;
    // its textures stay the source's until its first RebuildTextures clones them.
    static ProceduralMaterial* CreateClone(const ProceduralMaterial& source);
    // Replaces every texture by a new one made from it (named with " (Clone)" when rename is set) and
    // marks every input dirty; nothing is generated without the procedural system.
    void CloneTextures(bool rename);

    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;
    // Binds the package's data, the image inputs' textures and the output records; a missing package
    // (unless bake-and-discard) or output texture breaks the material.
    void UpdateReferences();
    // Outputs whose alpha source was stored before alpha UIDs existed take it from the output of that role.
    void ResolveAlphaSources();
    // A package read with a scene wakes with the scene's objects, after the materials of that scene
    // have had their after-load step: a material that found its package missing binds it now and
    // goes on as its after-load step would have. Nothing for another package.
    void BindLatePackage(SubstanceArchive& package);

    uint32_t GetFlags() const { return m_Data.flags; }
    void SetFlags(uint32_t flags) { m_Data.flags = flags; }
    bool IsReadable() const { return (m_Data.flags & kProceduralReadable) != 0; }
    int32_t GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.loadingBehavior = behavior; }
    const core::string& GetPrototypeName() const { return m_Data.prototypeName; }
    void SetPrototypeName(const core::string& name) { m_Data.prototypeName = name; }
    std::vector<SubstanceInput>& GetInputs() { return m_Data.inputs; }
    const std::vector<SubstanceInput>& GetInputs() const { return m_Data.inputs; }
    const Hash128& GetHash() const { return m_Data.hash; }
    void SetHash(const Hash128& hash) { m_Data.hash = hash; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    ProceduralMaterialData& GetData() { return m_Data; }

    int32_t GetWidthLog2() const { return m_Width; }
    int32_t GetHeightLog2() const { return m_Height; }
    void SetSizeLog2(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    void SetGenerateMipmaps(bool generate) { m_GenerateMipmaps = generate; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t milliseconds) { m_AnimationUpdateRate = milliseconds; }

    // Applies four values to the input of that name (else of that label) under the input's value rules;
    // false when nothing changed. Refused with a warning for a bake-and-discard material.
    bool SetInput(const core::string& name, const float values[4]);
    // The texture of a texture input.
    bool SetInputTexture(const core::string& name, Texture2D* texture);
    // The input of that name, else of that label; null when there is none.
    SubstanceInput* FindInput(const core::string& name);
    // The procedural part of the global texture reload: every material's outputs unloaded and/or
    // uploaded again (installed as the texture reload's hook).
    static void ReloadAll(bool unload, bool load);
    // Requests a new generation; a clone first clones its textures. The request itself is the
    // procedural system's: without it only the pending count records it.
    void RebuildTextures();
    // Drives "$time": applied when time went back or moved on by more than the update rate.
    void UpdateAnimation(float time);
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    // One request answered (merged into a pending one, or integrated).
    void LowerPendingGenerations()
    {
        if (m_PendingGenerations > 0)
            --m_PendingGenerations;
    }
    // A copy of the generation state for the procedural system's worker (Substance label; each shared
    // piece gains a reference), with every output's has-content bit taken from its texture.
    ProceduralMaterialData* CreateWorkItem() const;
    // Brings a work item back into its material (when it still exists) and its textures, keeping the
    // input values set meanwhile and each texture's own device state; destroys the item.
    static void IntegrateWorkItem(ProceduralMaterialData* item);
    // Drops the linked graph: the next generation links again.
    void ReleaseLinkedData();

    int32_t GetPackageInstanceID() const { return m_SubstancePackage.GetInstanceID(); }
    void SetPackage(SubstanceArchive* package);
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    void SetTextures(const std::vector<PPtr<ProceduralTexture>>& textures) { m_Textures = textures; }

private:
    bool ApplyInputValue(const core::string& name, const float values[4], PPtr<Texture2D> texture);
    // The after-load step's generation request and the animated list, once references are bound.
    void QueueLoadedGeneration();

    int32_t m_PendingGenerations = 0;
    // The package id UpdateReferences found missing (0 when bound): the package may still wake later.
    int32_t m_MissingPackageID = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = kDefaultSizeLog2;
    int32_t m_Height = kDefaultSizeLog2;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    ProceduralMaterialData m_Data;
    int32_t m_AnimationUpdateRate = kDefaultAnimationUpdateRate;
    float m_LastAnimationTime = 0.0f;
};
