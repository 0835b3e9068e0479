// Animation reaching the sprite of sprite renderers and the width multiplier of lines and trails.
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineRenderer.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Meshes/TrailRenderer.h"
#include "Runtime/Objects/ObjectLifetime.h"

TEST(RendererAnimationBindings, TheSpriteIsAnObjectReferenceNamedMSprite)
{
    IAnimationBinding* binding = GetAnimationBinding(23);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(GetAnimationBindingClassID(23), 212);
    GenericBinding generic;
    generic.attribute = 5;
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, generic)) << "float curves do not reach the sprite";
    EXPECT_FALSE(binding->GenerateBinding("m_Color", true, generic));
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(generic.attribute, 0u);

    SpriteRenderer* renderer = NewObject<SpriteRenderer>();
    Sprite* sprite = NewObject<Sprite>();
    int32_t index = -1;
    EXPECT_EQ(binding->GetBindingType(renderer, generic, index), 213);
    const BoundProperty bound{index, renderer};
    binding->SetPPtrValue(bound, sprite->GetInstanceID());
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), sprite->GetInstanceID());
    EXPECT_EQ(binding->GetPPtrValue(bound), sprite);
    DestroyAndFreeObject(renderer);
    DestroyAndFreeObject(sprite);
}

// Any name binds, by its CRC-32; a write goes to a private copy of shared parameters.
TEST(RendererAnimationBindings, WidthMultipliersOfLinesAndTrailsAreWrittenCopyOnWrite)
{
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
        EXPECT_EQ(generic.attribute, 0xCBF43926u);
        int32_t index = 0;
        generic.isPPtrCurve = 1;
        EXPECT_EQ(binding->GetBindingType(nullptr, generic, index), -1);
        generic.isPPtrCurve = 0;
        EXPECT_EQ(binding->GetBindingType(nullptr, generic, index), 100002);
        EXPECT_EQ(static_cast<uint32_t>(index), 0xCBF43926u);

        Renderer* renderer = c.classID == 120 ? static_cast<Renderer*>(NewObject<LineRenderer>())
                                              : static_cast<Renderer*>(NewObject<TrailRenderer>());
        auto parametersOf = [&]() {
            return c.classID == 120 ? static_cast<LineRenderer*>(renderer)->GetParameters()
                                    : static_cast<TrailRenderer*>(renderer)->GetParameters();
        };
        LineParameters* held = parametersOf();
        held->Retain(); // as a build job would
        const BoundProperty bound{index, renderer};
        binding->SetFloatValue(bound, 2.5f);
        EXPECT_EQ(binding->GetFloatValue(bound), 2.5f);
        EXPECT_NE(parametersOf(), held);
        EXPECT_EQ(held->widthMultiplier, 1.0f) << "the job's parameters are left alone";
        held->Release();
        // The other class's binding leaves this renderer alone.
        IAnimationBinding* other = GetAnimationBinding(c.bindingType == 29 ? 30 : 29);
        other->SetFloatValue(bound, 9.0f);
        EXPECT_EQ(parametersOf()->widthMultiplier, 2.5f);
        EXPECT_EQ(other->GetFloatValue(bound), 0.0f);
        DestroyAndFreeObject(renderer);
    }
}
