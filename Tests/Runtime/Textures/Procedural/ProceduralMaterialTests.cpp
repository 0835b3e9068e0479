/*
 * Drives a procedural material, its package and two output textures through after-load binding,
 * cloning for a renderer, device reload and the hand-over of work items. Each test builds a
 * BoundMaterial, adjusts it and calls OnAfterLoad, which ties records, owners and package data
 * together before anything else is checked. The recording bridge keeps the uploads and deletions,
 * so the reload test can count device traffic. A test that destroys one of the fixture's objects
 * early must set that pointer to null, because the fixture's destructor frees whatever is still
 * set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
// A material bound to a package and two output textures, as loading leaves it.
struct BoundMaterial
{
    // Being the first member, the bridge exists before the textures are created and is destroyed
    // only after the destructor body has freed them.
    RecordingTextureBridge bridge;
    SubstanceArchive* package = NewObject<SubstanceArchive>();
    ProceduralTexture* diffuse = ProceduralTexture::Create(kAfterLoadCreated);
    ProceduralTexture* alpha = ProceduralTexture::Create(kAfterLoadCreated);
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();

    BoundMaterial()
    {
        material->SetName("Rust");
        diffuse->SetName("Rust_diffuse");
        diffuse->GetRecord().type = 1;
        diffuse->GetRecord().textureUID = 0x0000000500000009ull;
        alpha->GetRecord().type = 4;
        alpha->GetRecord().textureUID = 0x0000000700000002ull;
        // Matches the alpha output's type 4, which is how loading finds the output whose UID it
        // needs. The upper half 0x00000007 of that UID joins the stored lower half 0x00000003,
        // giving 0x0000000700000003.
        diffuse->GetRecord().alphaSource = 4;
        diffuse->GetRecord().alphaSourceUID = 0x3; // stored before alpha UIDs existed
        material->SetPackage(package);
        material->SetTextures({PPtr<ProceduralTexture>(diffuse), PPtr<ProceduralTexture>(alpha)});
    }
    // The material goes before the textures and package it refers to. Null entries are objects a
    // test has already destroyed; freeing them again would be a double free.
    ~BoundMaterial()
    {
        for (Object* object : std::vector<Object*>{material, diffuse, alpha, package})
            if (object != nullptr)
                DestroyAndFreeObject(object);
    }
};
} // namespace

TEST(ProceduralMaterial, LoadingBindsPackageOutputsAndAlphaSources)
{
    BoundMaterial bound;
    SubstanceInput image;
    image.name = "mask";
    image.internalType = kSubstanceInputImage;
    image.value.texture.SetInstanceID(999999); // names no texture
    SubstanceInput number;
    number.name = "count";
    number.internalType = kSubstanceInputInteger;
    // The image input sits at index 1 on purpose, so its place among the inputs differs from its
    // place in the image list.
    bound.material->GetInputs() = {number, image};
    bound.material->OnAfterLoad(kAfterLoadFromFile);

    const ProceduralMaterialData& data = bound.material->GetData();
    EXPECT_EQ(data.instanceID, bound.material->GetInstanceID());
    EXPECT_EQ(data.packageData, bound.package->GetPackageData());
    EXPECT_EQ(bound.material->GetFlags() & kProceduralBroken, 0u);
    // Loading alone requests a full regeneration; the test never sets this flag itself.
    EXPECT_NE(bound.material->GetFlags() & kProceduralRegenerateAll, 0u);
    ASSERT_EQ(data.textureRecords.size(), 2u);
    EXPECT_EQ(data.textureRecords[1].type, 4);
    EXPECT_EQ(bound.diffuse->GetOwner(), bound.material);
    // The alpha source takes the stable half of the alpha output's UID, keeping its own link half.
    EXPECT_EQ(data.textureRecords[0].alphaSourceUID, 0x0000000700000003ull);
    // A texture input naming a missing texture is stored as none.
    EXPECT_EQ(bound.material->GetInputs()[1].value.texture.GetInstanceID(), 0);
    // Of the two inputs only the image one gets an entry, so input 1 becomes image input 0. It
    // keeps that entry even though its texture is none.
    ASSERT_EQ(data.imageInputs.size(), 1u);
    EXPECT_EQ(data.imageInputs[0].textureInstanceID, 0);
}

TEST(ProceduralMaterial, MissingPackageOrOutputBreaksTheMaterial)
{
    {
        BoundMaterial bound;
        // Destroyed before OnAfterLoad, so the reference set by the fixture no longer leads to an
        // object when the outputs are bound.
        DestroyAndFreeObject(bound.alpha);
        bound.alpha = nullptr;
        bound.material->OnAfterLoad(kAfterLoadFromFile);
        EXPECT_NE(bound.material->GetFlags() & kProceduralBroken, 0u);
        // The lost output's reference becomes 0 but its slot stays, so the surviving output keeps
        // index 0.
        EXPECT_EQ(bound.material->GetTextures()[1].GetInstanceID(), 0);
        EXPECT_EQ(bound.material->GetTextures()[0].GetInstanceID(), bound.diffuse->GetInstanceID());
    }
    // Both passes lose the package and end with package ID 0 and null package data. Only the
    // broken flag differs: set for kProceduralGenerate, clear for kProceduralBakeAndDiscard.
    for (int32_t behaviour : {kProceduralGenerate, kProceduralBakeAndDiscard})
    {
        SCOPED_TRACE(behaviour);
        BoundMaterial bound;
        bound.material->SetLoadingBehavior(behaviour);
        DestroyAndFreeObject(bound.package);
        bound.package = nullptr;
        bound.material->OnAfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(bound.material->GetPackageInstanceID(), 0);
        // Bake-and-discard materials may lose their package: their textures hold baked pixels.
        EXPECT_EQ((bound.material->GetFlags() & kProceduralBroken) != 0, behaviour != kProceduralBakeAndDiscard);
        EXPECT_EQ(bound.material->GetData().packageData, nullptr);
    }
}

TEST(ProceduralMaterial, RendererCopiesAreProceduralClonesThatCloneTheirTexturesLater)
{
    BoundMaterial bound;
    bound.material->SetFlags(kProceduralReadable | kProceduralConstantSizeAndSeed);
    bound.material->SetSizeLog2(7, 6);
    SubstanceInput input;
    input.name = "age";
    bound.material->GetInputs() = {input};
    bound.material->OnAfterLoad(kAfterLoadFromFile);
    GameObject* renderer = NewObject<GameObject>();

    Material* copy = Material::GetInstantiatedMaterial(bound.material, *renderer, true);
    auto* clone = DynamicObjectCast<ProceduralMaterial>(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), core::string("Rust (Instance)"));
    EXPECT_EQ(clone->GetOwnerRenderer(), renderer->GetInstanceID());
    // The readable bit is carried over, the constant-size-and-seed bit is dropped, and the
    // pending-clone and shared-data bits are added. Regenerate-all is masked out, so the check
    // holds whether or not it is set.
    EXPECT_EQ(clone->GetFlags() & ~kProceduralRegenerateAll,
              kProceduralReadable | kProceduralCloneTexturesPending | kProceduralShareLinkedData);
    EXPECT_EQ(clone->GetWidthLog2(), 7);
    EXPECT_EQ(clone->GetData().packageData, bound.package->GetPackageData());
    ASSERT_EQ(clone->GetInputs().size(), 1u);
    EXPECT_EQ(clone->GetTextures()[0].GetInstanceID(), bound.diffuse->GetInstanceID()) << "still the source's";
    EXPECT_EQ(bound.diffuse->GetOwner(), bound.material) << "the source keeps its textures";
    // Asking again with the copy this renderer already owns returns the same object; otherwise
    // repeated calls would make clones of clones.
    EXPECT_EQ(Material::GetInstantiatedMaterial(clone, *renderer, true), clone);

    // This step replaces the borrowed texture references with the clone's own textures and clears
    // the pending bit.
    clone->CloneTextures(true);
    EXPECT_EQ(clone->GetFlags() & kProceduralCloneTexturesPending, 0u);
    ProceduralTexture* clonedDiffuse = clone->GetTextures()[0];
    ASSERT_NE(clonedDiffuse, nullptr);
    EXPECT_NE(clonedDiffuse, bound.diffuse);
    EXPECT_EQ(clonedDiffuse->GetName(), core::string("Rust_diffuse (Clone)"));
    EXPECT_EQ(clonedDiffuse->GetOwner(), clone);
    EXPECT_EQ(clonedDiffuse->GetPreviousTextureID(), bound.diffuse->GetTextureID());
    // The input was not set on the clone, yet it is dirty after the textures are cloned.
    EXPECT_NE(clone->GetInputs()[0].flags & kSubstanceInputDirty, 0u);

    // The source goes first: its textures forget it, the clone's stay bound to the clone.
    ProceduralTexture* clonedAlpha = clone->GetTextures()[1];
    DestroyAndFreeObject(bound.material);
    bound.material = nullptr;
    EXPECT_EQ(bound.diffuse->GetOwner(), nullptr);
    EXPECT_EQ(clonedDiffuse->GetOwner(), clone);
    bound.diffuse->GetRecord().format = ProceduralTexture::kFormatRaw;
    ColorRGBA32 pixel;
    EXPECT_FALSE(bound.diffuse->GetPixels32(&pixel));
    // These objects are unknown to the fixture, so the test frees them itself, the clone before
    // its textures.
    DestroyAndFreeObject(clone);
    DestroyAndFreeObject(clonedDiffuse);
    DestroyAndFreeObject(clonedAlpha);
    DestroyAndFreeObject(renderer);
}

TEST(ProceduralMaterial, TextureReloadGoesThroughTheMaterials)
{
    BoundMaterial bound;
    bound.material->SetFlags(kProceduralReadable);
    bound.material->OnAfterLoad(kAfterLoadFromFile);
    // The diffuse output was computed (and copied, the material being readable); the alpha output
    // holds only its placeholder, which keeps the material from being reloaded at all.
    const std::vector<uint8_t> pixels(4 * 4 * 4, 0x5A);
    // The buffer holds 64 bytes: 4 by 4 texels of four bytes each.
    bound.diffuse->UploadSubstanceTexture({pixels.data(), pixels.size(), 4, 4, 1, 0});
    const size_t uploads = bound.bridge.uploads.size();
    Texture::ReloadAll(true, true, false);
    EXPECT_EQ(bound.diffuse->GetGenerationState(), ProceduralTexture::kComputedUploaded) << "cancelled by the placeholder";
    EXPECT_NE(bound.material->GetFlags() & kProceduralReloading, 0u);

    bound.alpha->UploadSubstanceTexture({pixels.data(), pixels.size(), 4, 4, 1, 0});
    const size_t deletedBefore = bound.bridge.deleted.size();
    const size_t uploadsBefore = bound.bridge.uploads.size();
    // The one extra upload is the alpha output's own, just above. The first ReloadAll therefore
    // uploaded nothing.
    EXPECT_EQ(uploadsBefore, uploads + 1);
    Texture::ReloadAll(true, true, false);
    // Each output unloaded once and uploaded once, by its material and not by the texture walk.
    EXPECT_EQ(bound.bridge.deleted.size(), deletedBefore + 2);
    // An assertion rather than an expectation, since back() below needs a non-empty list. Had the
    // texture walk uploaded them as well, the count would have grown by 4.
    ASSERT_EQ(bound.bridge.uploads.size(), uploadsBefore + 2);
    EXPECT_EQ(bound.bridge.uploads.back().pixels, pixels);
    // The reload moves both outputs from computed to baked, as what was uploaded came from the
    // kept copy.
    EXPECT_EQ(bound.diffuse->GetGenerationState(), ProceduralTexture::kBakedUploaded);
    EXPECT_EQ(bound.alpha->GetGenerationState(), ProceduralTexture::kBakedUploaded);
}

TEST(ProceduralMaterial, WorkItemsComeBackKeepingInputsSetMeanwhile)
{
    BoundMaterial bound;
    SubstanceInput input;
    input.name = "age";
    input.value.scalar[0] = 1.0f;
    bound.material->GetInputs() = {input};
    bound.material->OnAfterLoad(kAfterLoadFromFile);
    // Counted after loading, so the later checks measure only what the work item adds and gives
    // back.
    const int32_t packageReferences = bound.package->GetPackageData()->GetRefCount();

    ProceduralMaterialData* item = bound.material->CreateWorkItem();
    EXPECT_EQ(bound.package->GetPackageData()->GetRefCount(), packageReferences + 1) << "the item holds its own reference";
    // The worker's results: new output records and flags; the main thread sets the input meanwhile.
    item->flags |= kProceduralAwaitingFirstResults;
    // The input starts at 1, the item says 5 and the main thread sets 2 below. Three different
    // values show which side wins.
    item->inputs[0].value.scalar[0] = 5.0f;
    item->inputs[0].flags = 0;
    item->textureRecords[0].linkedUID = 77;
    // This state and the cleared flags below are bait: integration must not copy them over the
    // texture's real device state, while linkedUID 77 must arrive.
    item->textureRecords[0].generationState = ProceduralTexture::kNothingUploaded;
    item->textureRecords[0].flags = 0;
    const float later[4] = {2, 0, 0, 0};
    bound.material->SetInput("age", later);

    // Integration consumes the item: its package reference is given back, and the pointer must not
    // be used afterwards.
    ProceduralMaterial::IntegrateWorkItem(item);
    EXPECT_EQ(bound.package->GetPackageData()->GetRefCount(), packageReferences);
    EXPECT_NE(bound.material->GetFlags() & kProceduralAwaitingFirstResults, 0u);
    EXPECT_EQ(bound.material->GetInputs()[0].value.scalar[0], 2.0f);
    EXPECT_EQ(bound.material->GetInputs()[0].flags, 0u) << "the rest of the input is the item's";
    EXPECT_EQ(bound.diffuse->GetRecord().linkedUID, 77u);
    EXPECT_EQ(bound.diffuse->GetGenerationState(), ProceduralTexture::kPlaceholderUploaded) << "the texture keeps its device state";
    EXPECT_NE(bound.diffuse->GetRecord().flags & SubstanceTextureRecord::kHasDeviceTexture, 0u);

    // An item whose material is gone is dropped with its references.
    item = bound.material->CreateWorkItem();
    // Destroyed between creating and integrating the item, so integration finds no material to
    // write to.
    DestroyAndFreeObject(bound.material);
    bound.material = nullptr;
    ProceduralMaterial::IntegrateWorkItem(item);
    // The material's and the item's references are both gone, leaving the archive's own.
    EXPECT_EQ(bound.package->GetPackageData()->GetRefCount(), 1);
}
