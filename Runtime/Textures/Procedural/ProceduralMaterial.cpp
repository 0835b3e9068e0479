/*
 * Keeps a procedural material's inputs, output textures and shared package data consistent while
 * its pixels are generated elsewhere. Loading resolves the references into ProceduralMaterialData,
 * fills the texture records and queues a generation. CreateWorkItem copies that data for the
 * procedural system, and IntegrateWorkItem merges the copy back into the live material, if it
 * still exists. Input changes only set values and flags; RebuildTextures has to follow for new
 * pixels. The flags in m_Data carry the state between these steps: broken, clone pending, cache
 * invalid, regenerate all.
 */
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

// ClassID chosen: see the class registration list.
TAVIX_IMPLEMENT_OBJECT(ProceduralMaterial, 1110)

int GetSubstanceInputComponentCount(int32_t internalType)
{
    switch (internalType)
    {
    case kSubstanceInputFloat1:
    case kSubstanceInputInteger: return 1;
    case kSubstanceInputFloat2:
    case kSubstanceInputInteger2: return 2;
    case kSubstanceInputFloat3:
    case kSubstanceInputInteger3: return 3;
    case kSubstanceInputFloat4:
    case kSubstanceInputInteger4: return 4;
    default: return 0;
    }
}

namespace
{
bool IsProceduralTextureHook(const Texture& texture)
{
    return texture.Is<ProceduralTexture>();
}

// Procedural textures are reloaded by their materials, from the start of the process on.
const bool s_ReloadHooksInstalled = [] {
    // The current hooks are read, changed and written back, so fields set by others survive. This
    // runs during static initialisation, before any material exists.
    Texture::ReloadHooks hooks = Texture::GetReloadHooks();
    hooks.isProceduralTexture = &IsProceduralTextureHook;
    hooks.reloadProceduralMaterials = &ProceduralMaterial::ReloadAll;
    Texture::SetReloadHooks(hooks);
    return true;
}();
} // namespace

// --- ProceduralMaterialData ----------------------------------------------------------------------

ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
{
    *this = other;
}

// Inputs and records are copied by value, while package, linked data and pieces stay shared: the
// copy takes one reference for each non-null pointer, exactly what ReleaseShared gives back. A
// pointer field added to the struct needs both halves, or its count drifts.
ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    if (this == &other)
        return *this;
    // Take the other's references before dropping ours: both may share the same pieces.
    if (other.packageData != nullptr)
        other.packageData->Retain();
    if (other.linkedData != nullptr)
        other.linkedData->Retain();
    for (const auto& piece : other.sharedPieces)
        if (piece.second != nullptr)
            piece.second->Retain();
    ReleaseShared();
    instanceID = other.instanceID;
    linkedData = other.linkedData;
    packageData = other.packageData;
    prototypeName = other.prototypeName;
    flags = other.flags;
    inputs = other.inputs;
    imageInputs = other.imageInputs;
    textureRecords = other.textureRecords;
    sharedPieces = other.sharedPieces;
    hash = other.hash;
    loadingBehavior = other.loadingBehavior;
    return *this;
}

ProceduralMaterialData::~ProceduralMaterialData()
{
    ReleaseShared();
}

void ProceduralMaterialData::ReleaseShared()
{
    // Each pointer is cleared after its release, so a second call, such as the destructor's, does
    // not give the same reference back twice.
    if (packageData != nullptr)
        packageData->Release();
    packageData = nullptr;
    if (linkedData != nullptr)
        linkedData->Release();
    linkedData = nullptr;
    for (auto& piece : sharedPieces)
        if (piece.second != nullptr)
            piece.second->Release();
    sharedPieces.clear();
}

void ProceduralMaterialData::SetPackageData(SubstancePackageData* data)
{
    // Retaining comes first so that setting the data already held cannot drop its last reference
    // in between.
    if (data != nullptr)
        data->Retain();
    if (packageData != nullptr)
        packageData->Release();
    packageData = data;
}

// --- ProceduralMaterial --------------------------------------------------------------------------

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default;

ProceduralMaterial* ProceduralMaterial::Create(unsigned modeFlags)
{
    ProceduralMaterial* material = NewObject<ProceduralMaterial>(MemoryLabel::BaseObject);
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->OnAfterLoad(modeFlags);
    return material;
}

// Makes a material that for now uses the source's own textures. CloneTextures, reached through
// RebuildTextures, replaces them with copies later; kProceduralCloneTexturesPending marks the time
// between.
ProceduralMaterial* ProceduralMaterial::CreateClone(const ProceduralMaterial& source)
{
    ProceduralMaterial* clone = Create(kAfterLoadCreated);
    if (clone == nullptr)
        return nullptr;
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_Data.prototypeName = source.m_Data.prototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_GenerateMipmaps = source.m_GenerateMipmaps;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    clone->m_Data.inputs = source.m_Data.inputs;
    constexpr uint32_t kCloneBits = kProceduralCloneTexturesPending | kProceduralShareLinkedData;
    // Both clone bits are set whatever the source had, and the constant size and seed bit is not
    // inherited. The source's other flags, such as broken or animated, carry over.
    clone->m_Data.flags = (source.m_Data.flags & ~(kCloneBits | kProceduralConstantSizeAndSeed)) | kCloneBits;
    clone->m_Data.SetPackageData(source.m_Data.packageData);
    clone->m_Data.loadingBehavior = source.m_Data.loadingBehavior;
    clone->m_Data.hash = source.m_Data.hash;
    // UpdateReferences fills the records from the shared textures. It leaves their owner alone if
    // they have one, so the source keeps its textures. For a frozen source this step is skipped.
    if ((source.m_Data.flags & kProceduralFrozen) == 0)
        clone->UpdateReferences();
    return clone;
}

void ProceduralMaterial::CloneTextures(bool rename)
{
    // Cleared first, so that a later RebuildTextures queues a normal generation instead of cloning
    // the clones.
    m_Data.flags &= ~kProceduralCloneTexturesPending;
    // The player always plays: a bake-and-discard material keeps the source's baked textures.
    if (m_Data.loadingBehavior != kProceduralBakeAndDiscard)
    {
        for (PPtr<ProceduralTexture>& entry : m_Textures)
        {
            // Entries that are empty, or whose copy could not be made, stay as they are, so one
            // failure does not stop the others.
            ProceduralTexture* original = entry;
            if (original == nullptr)
                continue;
            ProceduralTexture* clone = ProceduralTexture::CreateClone(*original, *this);
            if (clone == nullptr)
                continue;
            if (rename)
                clone->SetName((core::string(original->GetName()) + " (Clone)").c_str());
            entry = clone;
        }
    }
    // The new textures have no generated pixels of their own yet, so every input counts as dirty
    // and all outputs are marked for generation.
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kSubstanceInputDirty;
    m_Data.flags |= kProceduralRegenerateAll;
    // Has to run after the entries were replaced: the records must hold the instance ids of the
    // copies, not of the source's textures.
    UpdateReferences();
    if (m_Data.loadingBehavior == kProceduralDoNothing || m_Data.loadingBehavior == kProceduralDoNothingAndCache)
        m_Data.flags |= kProceduralGenerationRequested;
    // Without the procedural system the textures keep their pixels.
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && system->QueueLink(*this))
        ++m_PendingGenerations;
}

// The order matters. The instance id is what later leads a work item back to this material,
// UpdateReferences builds the records, ResolveAlphaSources looks through those records, and the
// generation is queued once all of it is in place.
void ProceduralMaterial::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    m_Data.instanceID = GetInstanceID();
    UpdateReferences();
    m_Data.flags |= kProceduralRegenerateAll;
    ResolveAlphaSources();
    QueueLoadedGeneration();
}

// Called for a package that arrived after its material. An id of 0 means that no package is
// missed, so the call does nothing for intact materials, for those broken earlier and for other
// packages. Otherwise the part of the after-load that needed the package is repeated.
void ProceduralMaterial::BindLatePackage(SubstanceArchive& package)
{
    if (m_MissingPackageID == 0 || m_MissingPackageID != package.GetInstanceID())
        return;
    // Only the missing package broke it: UpdateReferences stopped there.
    m_Data.flags &= ~kProceduralBroken;
    m_SubstancePackage = &package;
    UpdateReferences();
    ResolveAlphaSources();
    QueueLoadedGeneration();
}

void ProceduralMaterial::QueueLoadedGeneration()
{
    // Generation requests and the animated list are the procedural system's; nothing runs without it.
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    // Only the modes that generate on load queue work here, and a broken material has nothing to
    // generate from. The pending count is set before queueing, so the material already counts as
    // waiting when the system sees it.
    if ((m_Data.loadingBehavior == kProceduralGenerate || m_Data.loadingBehavior == kProceduralCache) && (m_Data.flags & kProceduralBroken) == 0)
    {
        m_PendingGenerations = 1;
        system->QueueSubstance(*this, false);
    }
    if ((m_Data.flags & kProceduralAnimated) != 0)
        system->AddAnimated(GetInstanceID());
}

void ProceduralMaterial::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // The linked data is released here, at clean-up; the remaining shared references go with the
    // data's destructor.
    ReleaseLinkedData();
    if (SubstanceSystem* system = GetSubstanceSystem(); system != nullptr && (m_Data.flags & kProceduralAnimated) != 0)
        system->RemoveAnimated(GetInstanceID());
    // Textures outlive their material in any order: none keeps a pointer to it.
    for (const PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* texture = entry;
        // A clone may still list textures that belong to its source; only those owned by this
        // material are detached.
        if (texture != nullptr && texture->GetOwner() == this)
            texture->SetOwner(nullptr);
    }
}

// Turns the object references into the plain data that work items carry: package pointer, ids of
// the image inputs and one record per texture. It can run repeatedly, and it stops at the first
// missing piece with the broken flag set. A material without textures is left untouched.
void ProceduralMaterial::UpdateReferences()
{
    if (m_Textures.empty())
        return;
    // The missing package's id has to be noted before the reference is replaced by an empty one
    // below, since the id is gone after that and BindLatePackage could not recognise the package.
    SubstanceArchive* package = m_SubstancePackage;
    // A material broken before keeps that state whatever package arrives later.
    m_MissingPackageID = package == nullptr && (m_Data.flags & kProceduralBroken) == 0 ? m_SubstancePackage.GetInstanceID() : 0;
    if (package == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        m_Data.SetPackageData(nullptr); // the data of a package that is gone
        // A bake-and-discard material does without its package: it shows baked pixels, so it
        // carries on with null package data and is not marked broken.
        if (m_Data.loadingBehavior != kProceduralBakeAndDiscard)
        {
            m_Data.flags |= kProceduralBroken;
            return;
        }
    }
    m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);
    // The n-th image input belongs to imageInputs[n]; other types do not advance the count. For
    // inputs float, image, float, image the two images get entries 0 and 1.
    size_t imageOrdinal = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != kSubstanceInputImage)
            continue;
        const Texture2D* texture = input.value.texture;
        // A reference that no longer resolves is replaced by an empty one, so the id stored below
        // is not that of a missing texture.
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        if (m_Data.imageInputs.size() <= imageOrdinal)
            m_Data.imageInputs.resize(imageOrdinal + 1);
        m_Data.imageInputs[imageOrdinal++].textureInstanceID = input.value.texture.GetInstanceID();
    }
    m_Data.textureRecords.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        // One missing output makes the whole material broken. The records after it are not
        // refreshed, so they must not be relied on while the flag is set.
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.textureRecords[i] = SubstanceTextureRecord();
            m_Data.flags |= kProceduralBroken;
            return;
        }
        m_Data.textureRecords[i] = texture->GetRecord();
        // The texture may be after-loaded later than its material: its id is known already.
        m_Data.textureRecords[i].textureInstanceID = texture->GetInstanceID();
        m_Data.textureRecords[i].usageMode = texture->GetUsageMode();
        m_Data.textureRecords[i].hasContent = texture->GetRecord().hasContent;
        // Only a texture without an owner is claimed. This keeps a clone from taking over the
        // textures it shares with its source until it has its own.
        if (texture->GetOwner() == nullptr)
            texture->SetOwner(this);
    }
}

// Completes alpha sources that are known by output type alone. If a record wants type 3 with
// alphaSourceUID 0x7, and the output of type 3 has the UID 0x0000001200000034, the result is
// 0x0000001200000007: upper half from the source, lower half kept. A filled upper half is left
// alone, so a second run changes nothing. The first output of the type wins.
void ProceduralMaterial::ResolveAlphaSources()
{
    constexpr uint64_t kLowHalf = 0xFFFFFFFFull;
    for (SubstanceTextureRecord& record : m_Data.textureRecords)
    {
        if (record.alphaSource == 0 || (record.alphaSourceUID >> 32) != 0)
            continue;
        for (const SubstanceTextureRecord& source : m_Data.textureRecords)
        {
            if (source.type == record.alphaSource)
            {
                record.alphaSourceUID = (source.textureUID & ~kLowHalf) | (record.alphaSourceUID & kLowHalf);
                break;
            }
        }
    }
}

void ProceduralMaterial::SetPackage(SubstanceArchive* package)
{
    m_SubstancePackage = package;
    m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);
}

// Converting NaN or a value outside the int range is undefined in C++, so those cases are settled
// first: NaN gives 0 and 3e9 gives 2147483647. Other values lose their fraction, so 2.9 gives 2
// and -2.9 gives -2.
int32_t SaturatingTruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

namespace
{
bool IsIntegerInput(int32_t internalType)
{
    return internalType == kSubstanceInputInteger || internalType == kSubstanceInputInteger2 || internalType == kSubstanceInputInteger3 ||
           internalType == kSubstanceInputInteger4;
}

// The inputs that a graph linked under flag 0x20 holds as constants.
bool IsLinkedConstantInput(const core::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// The value brought into the input's range, component by component (only the type's components).
void ClampInputValue(const SubstanceInput& input, float values[4])
{
    const int components = GetSubstanceInputComponentCount(input.internalType);
    if (input.type == kSubstanceInputTypeEnumeration && !input.enumValues.empty())
    {
        for (int i = 0; i < components; ++i)
        {
            // The comparison uses the truncated value, so 2.7 matches an item with value 2. A
            // match leaves the component as it was given; without one it takes the first item's
            // value. The range limits do not apply to enumerations.
            const int32_t truncated = SaturatingTruncateToInt(values[i]);
            bool listed = false;
            for (const SubstanceEnumItem& item : input.enumValues)
                listed = listed || item.value == truncated;
            if (!listed)
                values[i] = static_cast<float>(input.enumValues.front().value);
        }
        return;
    }
    const bool clamp = (input.flags & kSubstanceInputClamp) != 0;
    for (int i = 0; i < components; ++i)
    {
        if (IsIntegerInput(input.internalType))
        {
            // For values from zero up this rounds to the nearest integer: 2.4 becomes 2 and 2.5
            // becomes 3. The sum is formed in double because adding 0.5 to a large float could be
            // lost or rounded to a neighbouring integer.
            int32_t rounded = SaturatingTruncateToInt(static_cast<double>(values[i]) + 0.5);
            if (clamp)
            {
                const int32_t minimum = SaturatingTruncateToInt(input.minimum);
                const int32_t maximum = SaturatingTruncateToInt(input.maximum);
                if (rounded < minimum)
                    rounded = minimum;
                else if (rounded > maximum)
                    rounded = maximum;
            }
            values[i] = static_cast<float>(rounded);
        }
        else if (clamp)
        {
            // Both comparisons are false for NaN, so it passes through unclamped; the bitwise
            // comparison in ApplyInputValue relies on nothing else having filtered it.
            if (values[i] < input.minimum)
                values[i] = input.minimum;
            else if (values[i] > input.maximum)
                values[i] = input.maximum;
        }
    }
}
} // namespace

SubstanceInput* ProceduralMaterial::FindInput(const core::string& name)
{
    // All names are tried before any label, so an input whose label equals another input's name
    // cannot hide that input. Null if neither matches.
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    for (SubstanceInput& input : m_Data.inputs)
        if (input.label == name)
            return &input;
    return nullptr;
}

bool ProceduralMaterial::SetInput(const core::string& name, const float values[4])
{
    return ApplyInputValue(name, values, PPtr<Texture2D>());
}

bool ProceduralMaterial::SetInputTexture(const core::string& name, Texture2D* texture)
{
    const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    return ApplyInputValue(name, none, PPtr<Texture2D>(texture));
}

// Shared path of SetInput and SetInputTexture. It clamps the value, stores it and marks what has
// to be generated again, but queues nothing itself. The result is true only if the input now
// counts as changed; an unknown name, a broken material and an equal value all give false.
bool ProceduralMaterial::ApplyInputValue(const core::string& name, const float values[4], PPtr<Texture2D> texture)
{
    // The player always plays: a bake-and-discard material has no source left to take inputs.
    if (m_Data.loadingBehavior == kProceduralBakeAndDiscard)
    {
        WarningStringObject(Format("ProceduralMaterial %s is in 'BakeAndDiscard' mode and its inputs cannot be set.", GetName()),
                            GetInstanceID());
        return false;
    }
    SubstanceInput* input = FindInput(name);
    if (input == nullptr || (m_Data.flags & kProceduralBroken) != 0)
        return false;
    // Clamped in a copy, because the caller's array is const and the comparison below must see the
    // value as it will be stored. Otherwise an out-of-range value set repeatedly would count as a
    // change each time.
    float value[4] = {values[0], values[1], values[2], values[3]};
    ClampInputValue(*input, value);
    bool changed = false;
    // The input's own type decides which argument is used: a texture input ignores the numbers,
    // and the others ignore the texture.
    if (input->type == kSubstanceInputTypeTexture)
    {
        if (!(input->value.texture == texture))
            input->value.texture = texture;
        // Setting the same texture again still counts as a change, unlike an equal number.
        changed = true;
    }
    else
    {
        const int components = GetSubstanceInputComponentCount(input->internalType);
        for (int i = 0; i < components; ++i)
        {
            // Compared as bits: a NaN stored once must not count as changed forever.
            if (std::memcmp(&input->value.scalar[i], &value[i], sizeof(float)) != 0)
            {
                input->value.scalar[i] = value[i];
                changed = true;
            }
        }
    }
    if (changed)
    {
        input->flags |= kSubstanceInputChanged;
        // For caching materials the stored files no longer fit. The invalid flag keeps both
        // loading from and saving to the cache away, and since cached outputs can no longer fill
        // in for unchanged ones, everything is generated anew.
        if (m_Data.loadingBehavior == kProceduralCache || m_Data.loadingBehavior == kProceduralDoNothingAndCache)
        {
            m_Data.flags |= kProceduralCacheInvalid | kProceduralRegenerateAll;
            for (SubstanceInput& each : m_Data.inputs)
                each.flags |= kSubstanceInputDirty;
        }
    }
    // Size and seed are constants in a graph linked under this flag, so a new value could not
    // reach it. The linked data is dropped and the package data set again, which leaves the
    // material to be linked afresh with both as real inputs.
    if ((m_Data.flags & kProceduralConstantSizeAndSeed) != 0 && IsLinkedConstantInput(input->name))
    {
        m_Data.flags &= ~kProceduralConstantSizeAndSeed;
        ReleaseLinkedData();
        SubstanceArchive* package = m_SubstancePackage;
        m_Data.SetPackageData(package != nullptr ? package->GetPackageData() : nullptr);
    }
    return changed;
}

void ProceduralMaterial::ReleaseLinkedData()
{
    if (m_Data.linkedData != nullptr)
        m_Data.linkedData->Release();
    m_Data.linkedData = nullptr;
}

// Unloads the outputs of every procedural material, loads them again, or does both. Each material
// is handled in full before the next, and its baked pixels are used where nothing can be
// generated.
void ProceduralMaterial::ReloadAll(bool unload, bool load)
{
    dynamic_array<int32_t> ids(MemoryLabel::TempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<ProceduralMaterial>(), ids, true);
    SubstanceSystem* system = GetSubstanceSystem();
    // Work under way is waited for first, because the loop judges textures by their generation
    // state and unloads them.
    if (system != nullptr)
        system->WaitForAll();
    for (int32_t id : ids)
    {
        // The ids were collected up front, so each is looked up again here; an object that has
        // gone since is skipped.
        auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(id));
        if (material == nullptr)
            continue;
        // An output in any other state cancels the material's reload; checked before anything is
        // unloaded, so no output is left without a device texture.
        bool cancelled = false;
        for (const PPtr<ProceduralTexture>& entry : material->m_Textures)
        {
            const ProceduralTexture* texture = entry;
            // An empty entry counts as uploaded, so it does not hold up the reload of the
            // material's other textures.
            const int32_t state = texture != nullptr ? texture->GetGenerationState() : ProceduralTexture::kBakedUploaded;
            cancelled = cancelled || (unload && state != ProceduralTexture::kBakedUploaded && state != ProceduralTexture::kComputedUploaded);
        }
        if (unload && !cancelled)
        {
            for (const PPtr<ProceduralTexture>& entry : material->m_Textures)
            {
                if (ProceduralTexture* texture = entry)
                {
                    // Without this, the records would still claim pixels that the device no longer
                    // has, and CreateWorkItem would pass the claim on.
                    texture->GetRecord().hasContent = false;
                    texture->UnloadFromGfxDevice(false);
                }
            }
        }
        material->m_Data.flags |= kProceduralReloading;
        if (!load || cancelled)
            continue;
        if (material->m_Data.loadingBehavior != kProceduralBakeAndDiscard)
        {
            for (SubstanceInput& input : material->m_Data.inputs)
                input.flags |= kSubstanceInputDirty;
            material->m_Data.flags |= kProceduralRegenerateAll;
        }
        if (system != nullptr && material->m_Data.loadingBehavior != kProceduralBakeAndDiscard)
        {
            material->RebuildTextures();
            continue;
        }
        // Without the procedural system nothing is generated again: every output shows its baked
        // pixels once more.
        for (const PPtr<ProceduralTexture>& entry : material->m_Textures)
            if (ProceduralTexture* texture = entry)
                texture->UploadToGfxDevice();
    }
    // The second wait covers the generations queued in the loop.
    if (system != nullptr)
        system->WaitForAll();
}

// The copy is what the procedural system works on, so the live material can change in the
// meantime. It holds its own references to the shared data. IntegrateWorkItem deletes it, under
// the same memory label.
ProceduralMaterialData* ProceduralMaterial::CreateWorkItem() const
{
    auto* item = TAVIX_NEW(ProceduralMaterialData, MemoryLabel::Substance, m_Data);
    for (size_t i = 0; i < item->textureRecords.size() && i < m_Textures.size(); ++i)
    {
        const ProceduralTexture* texture = m_Textures[i];
        // Read from the textures themselves, since a texture may have been unloaded after the
        // record was filled.
        item->textureRecords[i].hasContent = texture != nullptr && texture->GetRecord().hasContent;
    }
    return item;
}

// Takes ownership of the item and deletes it in every case, so it must not be used after the call.
void ProceduralMaterial::IntegrateWorkItem(ProceduralMaterialData* item)
{
    if (item == nullptr)
        return;
    // Looked up by id and not by pointer: the material may have been destroyed while the item was
    // away, and then the result is simply dropped.
    auto* material = DynamicObjectCast<ProceduralMaterial>(InstanceIDToObject(item->instanceID));
    if (material != nullptr)
    {
        // The main thread may have set inputs while the item was away: those values stay.
        std::vector<SubstanceInput> current = material->m_Data.inputs;
        material->m_Data = *item;
        for (SubstanceInput& input : material->m_Data.inputs)
        {
            for (const SubstanceInput& kept : current)
            {
                if (kept.name == input.name)
                {
                    // Inputs are matched by name, so this does not depend on both lists having the
                    // same order. An input found only in the item keeps the item's value.
                    std::memcpy(input.value.scalar, kept.value.scalar, sizeof(input.value.scalar));
                    input.value.texture = kept.value.texture;
                    break;
                }
            }
        }
        for (size_t i = 0; i < material->m_Data.textureRecords.size() && i < material->m_Textures.size(); ++i)
        {
            ProceduralTexture* texture = material->m_Textures[i];
            if (texture == nullptr)
                continue;
            // Merges two sources. Generation state, flags and id come from the live texture, which
            // may have moved on since the copy was made; the rest comes from the item. hasContent
            // is worked out anew from what the texture holds now.
            SubstanceTextureRecord record = material->m_Data.textureRecords[i];
            record.generationState = texture->GetRecord().generationState;
            record.flags = texture->GetRecord().flags;
            record.textureInstanceID = texture->GetInstanceID();
            record.hasContent = texture->IsGenerated() && texture->GetDataWidth() != 0;
            texture->GetRecord() = record;
        }
    }
    TAVIX_DELETE(item, MemoryLabel::Substance);
}

void ProceduralMaterial::RebuildTextures()
{
    // CloneTextures queues its own work through QueueLink, so returning here avoids a second
    // request for the same change.
    if ((m_Data.flags & kProceduralCloneTexturesPending) != 0)
    {
        CloneTextures(true);
        return;
    }
    // The player always plays: a bake-and-discard material has nothing to generate from.
    if (m_Data.loadingBehavior == kProceduralBakeAndDiscard)
        return;
    // Counted before queueing, so that the material is already pending when the system receives
    // it.
    ++m_PendingGenerations;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueSubstance(*this, false);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    constexpr float kMillisecondsPerSecond = 1000.0f;
    if (m_AnimationUpdateRate <= 0)
        return;
    // The rate is in milliseconds: 50 gives 0.05 seconds. After an update at 2.00, a call at 2.04
    // does nothing and one at 2.06 updates. A time before the last one, as after a clock restart,
    // updates at once; otherwise the animation would stand still until the old time was passed
    // again.
    const float rate = static_cast<float>(m_AnimationUpdateRate) / kMillisecondsPerSecond;
    if (!(time < m_LastAnimationTime || time > m_LastAnimationTime + rate))
        return;
    m_LastAnimationTime = time;
    const float value[4] = {time, 0.0f, 0.0f, 0.0f};
    SetInput("$time", value);
    RebuildTextures();
}
