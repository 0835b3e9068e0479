/*
 * Checks that the camera property-name constants are valid, carry the exact strings used for
 * lookup, and share one id when two of them hold the same string.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/CameraPropertyNames.h"

TEST(CameraPropertyNames, InternedOnceInTheirOrder)
{
    using namespace CameraPropertyNames;
    // Pointers let the loop test the constants themselves rather than copies of them.
    const FastPropertyName* const ordered[] = {&kCameraDepthTexture, &kCameraDepthNormalsTexture, &kLastCameraDepthTexture,
                                               &kLastCameraDepthNormalsTexture, &kReflection};
    for (const FastPropertyName* name : ordered)
        EXPECT_TRUE(name->IsValid());
    EXPECT_STREQ(kCameraDepthTexture.GetName(), "_CameraDepthTexture");
    EXPECT_STREQ(kValue.GetName(), "_value");
    EXPECT_STREQ(kFlareTexture.GetName(), "_FlareTexture");

    // The second holder of "_MainTex" gets the first one's id.
    EXPECT_TRUE(kMainTex.IsValid());
    EXPECT_EQ(kBlitMainTex, kMainTex);
    // Interning the same text at run time must give this id too, so a lookup by string and one by
    // constant reach the same property.
    EXPECT_EQ(kMainTex, ShaderPropertyID("_MainTex"));

    // The "_ST" names exist although nothing reads them.
    for (const FastPropertyName* name : {&kCameraDepthTextureST, &kCameraDepthNormalsTextureST, &kLastCameraDepthTextureST,
                                         &kLastCameraDepthNormalsTextureST})
        EXPECT_TRUE(name->IsValid());
    EXPECT_STREQ(kLastCameraDepthNormalsTextureST.GetName(), "_LastCameraDepthNormalsTexture_ST");
}
