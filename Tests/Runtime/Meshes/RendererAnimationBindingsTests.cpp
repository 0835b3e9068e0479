// Animation reaching renderer properties: material slots and values, receive shadows, blend-shape
// weights, rect transform z, the sprite of sprite renderers and the width multiplier of lines and trails.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/RectTransform.h"

// Drives animation bindings in the steps a curve needs: GenerateBinding turns a property name into
// an attribute, GetBindingType resolves that into an index and a value type, and a BoundProperty
// of index and target then serves the gets and sets. The index holds what the binding needs, such
// as a slot, a channel, a name hash or a property id with flag bits. Refusal comes at two stages:
// GenerateBinding returns false for a name or curve kind it does not take, and GetBindingType
// returns -1 when the curve kind or the target does not fit.
TEST(RendererAnimationBindings, TheSpriteIsAnObjectReferenceNamedMSprite)
{
    IAnimationBinding* binding = GetAnimationBinding(23);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(GetAnimationBindingClassID(23), 212);
    GenericBinding generic;
    // A value other than the expected 0, so that the check below proves the binding writes the
    // attribute.
    generic.attribute = 5;
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, generic)) << "float curves do not reach the sprite";
    // The curve kind is right here and only the name is wrong.
    EXPECT_FALSE(binding->GenerateBinding("m_Color", true, generic));
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(generic.attribute, 0u);

    SpriteRenderer* renderer = NewObject<SpriteRenderer>();
    Sprite* sprite = NewObject<Sprite>();
    int32_t index = -1;
    // An object-reference binding reports a type of its own, not the 100001 or 100002 that the
    // float bindings give.
    EXPECT_EQ(binding->GetBindingType(renderer, generic, index), 213);
    const BoundProperty bound{index, renderer};
    // The reference goes in as an instance ID and comes back as a pointer, so the getter has to
    // resolve it.
    binding->SetPPtrValue(bound, sprite->GetInstanceID());
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), sprite->GetInstanceID());
    EXPECT_EQ(binding->GetPPtrValue(bound), sprite);
    DestroyAndFreeObject(renderer);
    DestroyAndFreeObject(sprite);
}

// Any name binds, by its CRC-32; a write goes to a private copy of shared parameters.
TEST(RendererAnimationBindings, WidthMultipliersOfLinesAndTrailsAreWrittenCopyOnWrite)
{
    // Pairs a binding type with the class ID it must report; the class ID also decides which
    // renderer the loop makes.
    struct Case
    {
        int bindingType;
        int classID;
    };
    for (const Case& c : {Case{29, 120}, Case{30, 96}})
    {
        SCOPED_TRACE(c.bindingType);
        IAnimationBinding* binding = GetAnimationBinding(c.bindingType);
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(GetAnimationBindingClassID(c.bindingType), c.classID);
        GenericBinding generic;
        ASSERT_TRUE(binding->GenerateBinding("123456789", false, generic));
        // This is the standard check value of CRC-32 for the text "123456789", so it pins down the
        // exact variant of the hash.
        EXPECT_EQ(generic.attribute, 0xCBF43926u);
        int32_t index = 0;
        // The same attribute is refused as an object-reference curve and accepted as a float
        // curve, so the flag has to be right before the type is asked for.
        generic.isPPtrCurve = 1;
        EXPECT_EQ(binding->GetBindingType(nullptr, generic, index), -1);
        generic.isPPtrCurve = 0;
        // No target is needed, because the index is the hash itself and nothing is looked up on a
        // renderer.
        EXPECT_EQ(binding->GetBindingType(nullptr, generic, index), 100002);
        // The hash has its top bit set and is negative as an int32_t, hence the cast back before
        // comparing.
        EXPECT_EQ(static_cast<uint32_t>(index), 0xCBF43926u);

        Renderer* renderer = c.classID == 120 ? static_cast<Renderer*>(NewObject<LineRenderer>())
                                              : static_cast<Renderer*>(NewObject<TrailRenderer>());
        // Asks the renderer anew on each call, because a write can replace the parameter block and
        // leave an earlier pointer naming the old one.
        auto parametersOf = [&]() {
            return c.classID == 120 ? static_cast<LineRenderer*>(renderer)->GetParameters()
                                    : static_cast<TrailRenderer*>(renderer)->GetParameters();
        };
        LineParameters* held = parametersOf();
        // The second reference is what makes the block shared and so forces the setter to copy it.
        held->Retain(); // as a build job would
        const BoundProperty bound{index, renderer};
        binding->SetFloatValue(bound, 2.5f);
        EXPECT_EQ(binding->GetFloatValue(bound), 2.5f);
        EXPECT_NE(parametersOf(), held);
        EXPECT_EQ(held->widthMultiplier, 1.0f) << "the job's parameters are left alone";
        // Gives back the reference taken above. The renderer already uses its copy, so held must
        // not be read after this.
        held->Release();
        // The other class's binding leaves this renderer alone.
        IAnimationBinding* other = GetAnimationBinding(c.bindingType == 29 ? 30 : 29);
        // The target is of the wrong class for this binding: the write is dropped, leaving 2.5,
        // and the read gives 0.
        other->SetFloatValue(bound, 9.0f);
        EXPECT_EQ(parametersOf()->widthMultiplier, 2.5f);
        EXPECT_EQ(other->GetFloatValue(bound), 0.0f);
        DestroyAndFreeObject(renderer);
    }
}

namespace
{
// What Bind hands back: the property, ready for the getters and setters, and the outcome. A type
// of -1 means that the name was accepted but the target could not supply it; in the tests below
// other non-negative types mean success.
struct Bound
{
    BoundProperty property;
    int type;
};

// GenerateBinding then GetBindingType; type -2 when the name does not generate.
Bound Bind(int bindingType, const char* name, bool pptr, Object* target)
{
    IAnimationBinding* binding = GetAnimationBinding(bindingType);
    GenericBinding generic;
    // GenerateBinding takes the curve kind as an argument and GetBindingType reads it from this
    // flag, so both are set from the same value.
    generic.isPPtrCurve = pptr ? 1 : 0;
    if (binding == nullptr || !binding->GenerateBinding(name, pptr, generic))
        return Bound{{-1, target}, -2};
    int32_t index = -1;
    const int type = binding->GetBindingType(target, generic, index);
    return Bound{{index, target}, type};
}
} // namespace

TEST(RendererAnimationBindings, MaterialSlotsBindByTheirIndex)
{
    EXPECT_EQ(GetAnimationBindingClassID(21), 25);
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    // One slot, so that data[0] exists and data[1] lies just past the end.
    renderer->SetMaterialCount(1);
    Material* material = NewObject<Material>();
    const Bound slot0 = Bind(21, "m_Materials.Array.data[0]", true, renderer);
    ASSERT_EQ(slot0.type, 21);
    GetAnimationBinding(21)->SetPPtrValue(slot0.property, material->GetInstanceID());
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(GetAnimationBinding(21)->GetPPtrValue(slot0.property), material);

    // A slot the renderer lacks reads nothing and takes nothing.
    const Bound slot1 = Bind(21, "m_Materials.Array.data[1]", true, renderer);
    // Binding only parses the index. Whether the slot exists is decided at each get and set, so a
    // missing slot still binds.
    ASSERT_EQ(slot1.type, 21);
    EXPECT_EQ(GetAnimationBinding(21)->GetPPtrValue(slot1.property), nullptr);
    GetAnimationBinding(21)->SetPPtrValue(slot1.property, material->GetInstanceID());
    // A write past the end does not grow the list.
    EXPECT_EQ(renderer->GetMaterialCount(), 1);

    // The refused forms are a negative index, an empty one, a trailing letter, a number one above
    // the int32_t maximum, one too large even for 64 bits, a missing bracket and another property
    // of the array.
    for (const char* bad : {"m_Materials.Array.data[-1]", "m_Materials.Array.data[]", "m_Materials.Array.data[2x]",
                            "m_Materials.Array.data[2147483648]", "m_Materials.Array.data[99999999999999999999]",
                            "m_Materials.Array.data[3", "m_Materials.Array.size"})
        EXPECT_EQ(Bind(21, bad, true, renderer).type, -2) << bad;
    // The largest int32_t is still accepted, although this renderer has a single slot.
    EXPECT_EQ(Bind(21, "m_Materials.Array.data[2147483647]", true, renderer).property.index, 2147483647);
    EXPECT_EQ(Bind(21, "m_Materials.Array.data[0]", false, renderer).type, -2) << "float curves do not reach slots";
    DestroyAndFreeObject(renderer);
    DestroyAndFreeObject(material);
}

// The attribute packs the hash of the bare property name into the low 28 bits and describes the
// rest of the name above them. Bits 28 and 29 hold the component number, bit 30 marks colour
// letters and bit 31 a property without a component. So "_Color.b" gives component 2 plus the
// colour bit, 0x60000000, while "_Offset.z" gives 0x20000000.
TEST(RendererAnimationBindings, MaterialPropertyAttributesCarryComponentAndKind)
{
    IAnimationBinding* binding = GetAnimationBinding(22);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(GetAnimationBindingClassID(22), 25);
    struct Case
    {
        const char* name;
        bool generates;
        uint32_t flags; // bits 28-31
        const char* property;
    };
    // The refused names have several component letters, an unknown letter, no property, nothing
    // after the dot, or no "material." prefix.
    const Case cases[] = {
        {"material._Color.b", true, (2u << 28) | (1u << 30), "_Color"},
        {"material._Offset.z", true, 2u << 28, "_Offset"},
        {"material._Color.a", true, (3u << 28) | (1u << 30), "_Color"},
        {"material._Glossiness", true, 1u << 31, "_Glossiness"},
        {"material._Color.rgb", false, 0, nullptr},
        {"material._Color.q", false, 0, nullptr},
        {"material.", false, 0, nullptr},
        {"material._Color.", false, 0, nullptr},
        {"_Color.r", false, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        ASSERT_EQ(binding->GenerateBinding(c.name, false, generic), c.generates) << c.name;
        if (!c.generates)
            continue;
        EXPECT_EQ(generic.attribute & 0xF0000000u, c.flags) << c.name;
        EXPECT_EQ(generic.attribute & 0x0FFFFFFFu, NameHash28(c.property)) << c.name;
        int32_t index = 0;
        // The target may be null because the property is not looked up at this point; one that no
        // material has shows up only as a read of 0.
        EXPECT_EQ(binding->GetBindingType(nullptr, generic, index), 100002);
        // The hash in the low 28 bits is exchanged for the property id, while the four flag bits
        // are carried over unchanged.
        EXPECT_EQ(uint32_t(index) & 0x0FFFFFFFu, uint32_t(ShaderPropertyID(c.property).index)) << "bound to the property id";
        EXPECT_EQ(uint32_t(index) & 0xF0000000u, c.flags);
    }
    GenericBinding generic;
    EXPECT_FALSE(binding->GenerateBinding("material._Color.r", true, generic)) << "object-reference curves";
}

// Writes go to the renderer's own sheet; reads take the sheet first, then the materials in order.
TEST(RendererAnimationBindings, MaterialPropertyValuesReadSheetThenMaterials)
{
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    Material* material = NewObject<Material>();
    material->SetColor(ShaderPropertyID("_TintColor"), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    material->SetFloat(ShaderPropertyID("_Shine"), 0.75f);
    // The first slot stays empty and the material sits in the second, so a read has to go on past
    // a slot without a material.
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(material, 1);
    IAnimationBinding* binding = GetAnimationBinding(22);
    const Bound green = Bind(22, "material._TintColor.g", false, renderer);
    const Bound shine = Bind(22, "material._Shine", false, renderer);
    const Bound blue = Bind(22, "material._TintColor.b", false, renderer);
    EXPECT_FLOAT_EQ(binding->GetFloatValue(green.property), 0.2f) << "from the second slot's material";
    EXPECT_FLOAT_EQ(binding->GetFloatValue(shine.property), 0.75f);

    // A write to one component puts a whole vector into the sheet, and from then on the sheet
    // hides the material for all components of that property.
    binding->SetFloatValue(green.property, 5.0f);
    ASSERT_NE(renderer->GetRendererData().m_CustomProperties, nullptr);
    EXPECT_EQ(binding->GetFloatValue(green.property), 5.0f) << "the sheet first";
    // Blue reads 0 although the material has 0.3: the components not yet written start at zero and
    // are not copied from the material.
    EXPECT_EQ(binding->GetFloatValue(blue.property), 0.0f) << "the vector was made as zeros";
    EXPECT_FLOAT_EQ(material->GetColor(ShaderPropertyID("_TintColor")).g, 0.2f) << "the material is untouched";
    // Taken between the two writes, so that the second one has an earlier hash to differ from.
    const uint32_t hash = renderer->GetRendererData().m_CustomProperties->GetHash();
    binding->SetFloatValue(shine.property, 2.0f);
    EXPECT_EQ(binding->GetFloatValue(shine.property), 2.0f);
    EXPECT_NE(renderer->GetRendererData().m_CustomProperties->GetHash(), hash) << "the hash follows the values";
    // The name binds, but neither the sheet nor a material has the property, so the read falls
    // back to 0.
    EXPECT_EQ(binding->GetFloatValue(Bind(22, "material._Missing", false, renderer).property), 0.0f);
    DestroyAndFreeObject(renderer);
    DestroyAndFreeObject(material);
}

TEST(RendererAnimationBindings, ReceiveShadowsIsABoolWithAThreshold)
{
    EXPECT_EQ(GetAnimationBindingClassID(26), 25);
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    const Bound bound = Bind(26, "m_ReceiveShadows", false, renderer);
    ASSERT_EQ(bound.type, 100001);
    IAnimationBinding* binding = GetAnimationBinding(26);
    // Kept to show that writing one flag leaves its neighbour alone.
    const int castShadows = renderer->GetCastShadows();
    // The written value is compared by its size: 0.0005 counts as off, and both 0.002 and -0.002
    // count as on. Reading gives exactly 0 or 1, not the number that was written.
    binding->SetFloatValue(bound.property, 0.0005f);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(binding->GetFloatValue(bound.property), 0.0f);
    binding->SetFloatValue(bound.property, 0.002f);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(binding->GetFloatValue(bound.property), 1.0f);
    binding->SetFloatValue(bound.property, -0.002f);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetCastShadows(), castShadows) << "other flags unchanged";
    DestroyAndFreeObject(renderer);
}

TEST(RendererAnimationBindings, BlendShapeWeightsBindByChannelName)
{
    EXPECT_EQ(GetAnimationBindingClassID(20), 137);
    SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
    Mesh* mesh = NewObject<Mesh>();
    for (const char* name : {"Smile", "Blink"})
    {
        MeshBlendShapeChannel channel;
        // The hash covers the bare channel name, without the "blendShape." prefix and without the
        // terminating zero. Channels are matched by this hash, so no name is stored yet.
        channel.nameHash = Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
        mesh->GetBlendShapeData().channels.push_back(channel);
    }
    // The channels belong to the mesh, so the same name fails until one is set; a binding has to
    // be resolved after the mesh is assigned.
    EXPECT_EQ(Bind(20, "blendShape.Blink", false, renderer).type, -1) << "no mesh";
    renderer->SetSharedMesh(mesh);
    const Bound blink = Bind(20, "blendShape.Blink", false, renderer);
    ASSERT_EQ(blink.type, 100002);
    // "Blink" was added second, which gives it index 1, the same index the renderer's weight uses
    // below.
    EXPECT_EQ(blink.property.index, 1);
    // A well-formed name without a matching channel fails at the second stage with -1; the one
    // without the prefix already fails at the first with -2.
    EXPECT_EQ(Bind(20, "blendShape.Frown", false, renderer).type, -1);
    EXPECT_EQ(Bind(20, "Blink", false, renderer).type, -2);
    IAnimationBinding* binding = GetAnimationBinding(20);
    binding->SetFloatValue(blink.property, 40.0f);
    EXPECT_EQ(renderer->GetBlendShapeWeight(1), 40.0f);
    EXPECT_EQ(binding->GetFloatValue(blink.property), 40.0f);
    GenericBinding generic;
    generic.attribute = 7;
    // The attribute is printed as an index without looking at channels, so 7 is fine although the
    // mesh has two.
    EXPECT_STREQ(binding->PathFromAttribute(generic).c_str(), "m_BlendShapeWeights.Array.data[7]");
    // Serialized weight paths name their channel; an index past the channels, or no index, names none.
    mesh->GetBlendShapeData().channels[1].name.assign("Blink", MemoryLabel::Test);
    EXPECT_STREQ(binding->SerializedPathToAttribute(renderer, "m_BlendShapeWeights.Array.data[1]").c_str(), "blendShape.Blink");
    for (const char* path : {"m_BlendShapeWeights.Array.data[2]", "m_BlendShapeWeights.Array.data[]",
                             "m_BlendShapeWeights.Array.data[99999999999999999999]", "m_LocalPosition.z"})
        EXPECT_TRUE(binding->SerializedPathToAttribute(renderer, path).empty()) << path;
    EXPECT_TRUE(binding->SerializedPathToAttribute(mesh, "m_BlendShapeWeights.Array.data[0]").empty()) << "not a renderer";
    DestroyAndFreeObject(renderer);
    DestroyAndFreeObject(mesh);
}

TEST(RendererAnimationBindings, RectTransformLocalZ)
{
    EXPECT_EQ(GetAnimationBindingClassID(28), 224);
    UI::RectTransform* rect = NewObject<UI::RectTransform>();
    Transform* plain = NewObject<Transform>();
    IAnimationBinding* binding = GetAnimationBinding(28);
    const Bound bound = Bind(28, "m_LocalPosition.z", false, rect);
    ASSERT_EQ(bound.type, 100002);
    // This binding takes z alone; the other axes are refused by name.
    EXPECT_EQ(Bind(28, "m_LocalPosition.x", false, rect).type, -2);
    binding->SetFloatValue(bound.property, 3.5f);
    EXPECT_EQ(rect->GetLocalPosition().z, 3.5f);
    EXPECT_EQ(binding->GetFloatValue(bound.property), 3.5f);

    // The index was resolved on the rect transform and is reused with a plain one, so the target's
    // type has to be checked at each access. The write is dropped and the read gives 0.
    const BoundProperty onPlain{bound.property.index, plain};
    binding->SetFloatValue(onPlain, 9.0f);
    EXPECT_EQ(plain->GetLocalPosition().z, 0.0f) << "a plain transform is not written";
    EXPECT_EQ(binding->GetFloatValue(onPlain), 0.0f);
    // There is a single property, so even a default attribute maps to its path.
    EXPECT_STREQ(binding->PathFromAttribute(GenericBinding()).c_str(), "m_LocalPosition.z");
    EXPECT_STREQ(binding->SerializedPathToAttribute(rect, "m_LocalPosition.z").c_str(), "m_LocalPosition.z");
    EXPECT_TRUE(binding->SerializedPathToAttribute(rect, "m_LocalPosition.x").empty());
    DestroyAndFreeObject(rect);
    DestroyAndFreeObject(plain);
}

namespace
{
// Records the emission updates the binding sends to the GI runtime.
class RecordingRealtimeGI : public IRealtimeGI
{
public:
    bool UpdateRendererEmissive(Renderer* renderer, const ColorRGBAf* color) override
    {
        // The colour is copied, because the pointer need not stay valid once the call returns.
        calls.push_back({renderer, *color});
        return true;
    }
    // The remaining calls do nothing; they are here so that the class can be instantiated.
    bool QueueRendererAlbedoUpdate(int) override { return false; }
    void LoadSceneGI(int) override {}
    void LoadGIData(const core::string&) override {}
    void QueueAllAlbedoUpdates() override {}

    // One entry per call in order of arrival, so an empty list means that no update was sent.
    std::vector<std::pair<Renderer*, ColorRGBAf>> calls;
};
} // namespace

TEST(RendererAnimationBindings, TheEmissionColoursBlueComponentTellsTheGIRuntime)
{
    // The interface is a global pointer and gi lives on this stack frame, so the former one must
    // be put back before the test ends.
    IRealtimeGI* former = GetIRealtimeGI();
    RecordingRealtimeGI gi;
    SetIRealtimeGI(&gi);
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    IAnimationBinding* binding = GetAnimationBinding(22);
    const Bound red = Bind(22, "material._EmissionColor.r", false, renderer);
    const Bound blue = Bind(22, "material._EmissionColor.b", false, renderer);
    const Bound otherBlue = Bind(22, "material._Color.b", false, renderer);
    // An index of 0xFFFE counts as having no realtime lightmap, so even a blue write sends
    // nothing. The 3 set below is a real index.
    renderer->SetDynamicLightmapIndex(0xFFFE);
    binding->SetFloatValue(blue.property, 0.5f);
    EXPECT_TRUE(gi.calls.empty()) << "no realtime lightmap";
    renderer->SetDynamicLightmapIndex(3);
    // Red goes into the sheet without a call. The later blue write then sends the colour gathered
    // there, red 0.25 with blue 0.75, so several component writes cost a single update.
    binding->SetFloatValue(red.property, 0.25f);
    binding->SetFloatValue(otherBlue.property, 1.0f);
    EXPECT_TRUE(gi.calls.empty()) << "red, or another colour's blue, only updates the sheet";
    binding->SetFloatValue(blue.property, 0.75f);
    ASSERT_EQ(gi.calls.size(), 1u);
    EXPECT_EQ(gi.calls[0].first, renderer);
    EXPECT_FLOAT_EQ(gi.calls[0].second.r, 0.25f) << "the whole animated colour";
    EXPECT_FLOAT_EQ(gi.calls[0].second.b, 0.75f);
    SetIRealtimeGI(former);
    DestroyAndFreeObject(renderer);
}
