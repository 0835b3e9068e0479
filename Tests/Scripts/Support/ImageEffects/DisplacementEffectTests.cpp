// The lens bulge and the two rotations: the inputs they hand their materials and the moved pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Materials/Material.h"
#include "Scripts/Support/ImageEffects/DisplacementEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Support::EffectBlitUtility;
using Support::LensBulgeEffect;
using Support::SwirlEffect;
using Support::WhirlEffect;
namespace Names = Support::EffectProperties;

namespace
{
using DisplacementTest = ImageEffectTest;

// Left half red, right half blue: a rotation moves the edge.
Api::Color Halves(int32_t x, int32_t)
{
    // The edge sits at column 16 whatever the picture's width, and the row plays no part, so
    // callers may pass 0 for it.
    return x < 16 ? Api::Color(1.0f, 0.0f, 0.0f, 1.0f) : Api::Color(0.0f, 0.0f, 1.0f, 1.0f);
}
} // namespace

TEST_F(DisplacementTest, TheBulgeStrengthFollowsTheAspectRatio)
{
    LensBulgeEffect* bulge = AddEffect<LensBulgeEffect>();
    ASSERT_NE(bulge, nullptr);
    bulge->bulgeShader = EffectShader("LensBulge");
    struct Case
    {
        int32_t width, height;
        // Expected strength: x is checked in both red and blue, y in both green and alpha.
        float x, y;
    };
    // The vertical strength is 1/128 at both sizes, while the horizontal one is multiplied by
    // width / height: 32 / 16 = 2 turns 0.0078125 into 0.015625.
    const Case cases[] = {{16, 16, 0.0078125f, 0.0078125f}, {32, 16, 0.015625f, 0.0078125f}};
    for (const Case& c : cases)
    {
        Api::RenderTexture* destination = Picture(c.width, c.height);
        bulge->OnRenderImage(PictureOf(Pattern(c.width, c.height, Halves)), destination);
        ASSERT_TRUE(Api::Object::IsAlive(bulge->bulgeMaterial));
        const ColorRGBAf strength = NativeOf(bulge->bulgeMaterial)->GetColor(ShaderPropertyID(Names::kStrength));
        EXPECT_FLOAT_EQ(strength.r, c.x);
        EXPECT_FLOAT_EQ(strength.g, c.y);
        EXPECT_FLOAT_EQ(strength.b, c.x);
        EXPECT_FLOAT_EQ(strength.a, c.y);
        // The centre stays where it is.
        EXPECT_TRUE(Near(ReadBack(destination, c.width / 4, c.height / 2), Halves(c.width / 4 * 16 / c.width * 2, 0)));
    }
}

TEST_F(DisplacementTest, BothRotationsHandTheSameInputsAndTurnThePictureAroundTheCentre)
{
    SwirlEffect* swirl = AddEffect<SwirlEffect>();
    WhirlEffect* whirl = AddEffect<WhirlEffect>();
    // The default radii differ between the two effects, so they have to be read before both are
    // overwritten with 0.5 below.
    EXPECT_FLOAT_EQ(swirl->radius.x, 0.3f);
    EXPECT_FLOAT_EQ(whirl->radius.x, 0.4f);
    swirl->shader = EffectShader("Twirl");
    whirl->shader = EffectShader("Vortex");
    swirl->radius = whirl->radius = Api::Vector2(0.5f, 0.5f);
    swirl->angle = whirl->angle = 90.0f;
    Api::RenderTexture* source = PictureOf(Pattern(32, 32, Halves));
    // The list type is spelled out because the two pointers have different types, from which a
    // bare braced list could not deduce an element type.
    for (Support::SimpleEffectBase* effect : std::initializer_list<Support::SimpleEffectBase*>{swirl, whirl})
    {
        Api::RenderTexture* destination = Picture(32, 32);
        effect == swirl ? swirl->OnRenderImage(source, destination) : whirl->OnRenderImage(source, destination);
        ::Material* material = NativeOf(effect->GetEffectMaterial());
        const ColorRGBAf centre = material->GetColor(ShaderPropertyID(Names::kCentreRadius));
        EXPECT_FLOAT_EQ(centre.r, 0.5f);
        EXPECT_FLOAT_EQ(centre.g, 0.5f);
        EXPECT_FLOAT_EQ(centre.b, 0.5f);
        // The effect's angle is in degrees and the material's in radians: 90 * 0.017453292 is
        // about 1.5708.
        EXPECT_FLOAT_EQ(material->GetFloat(ShaderPropertyID(Names::kAngle)), 90.0f * 0.017453292f);
        // Far corners are outside the ellipse and keep their colour.
        EXPECT_TRUE(Near(ReadBack(destination, 0, 0), Halves(0, 0)));
        EXPECT_TRUE(Near(ReadBack(destination, 31, 31), Halves(31, 0)));
        // Near the centre the vertical edge turned: above and below it the halves no longer split left and right.
        const Api::Color above = ReadBack(destination, 12, 20);
        // Rows 20 and 11 lie equally far from the centre, 4.5 texels either way (20.5 and 11.5
        // around 16). Column 12 is red in both rows of the source, so a difference between the two
        // can only come from the picture having been turned.
        const Api::Color below = ReadBack(destination, 12, 11);
        EXPECT_FALSE(Near(above, below)) << Describe(above) << " " << Describe(below);
    }
}
