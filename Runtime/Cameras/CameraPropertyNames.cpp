/*
 * Defines the shader property-name holders of the camera code and gives each one its name while
 * static objects are being constructed. The holders stand first and the object whose constructor
 * fills them stands last, so no other function has to be called to set them up.
 */
#include "Runtime/Cameras/CameraPropertyNames.h"

namespace CameraPropertyNames
{
FastPropertyName kCameraDepthTexture, kCameraDepthNormalsTexture, kLastCameraDepthTexture, kLastCameraDepthNormalsTexture;
FastPropertyName kReflection;
FastPropertyName kMainTex, kTexel, kLevel, kScale, kRadius, kTexA, kTexB, kValue;
FastPropertyName kFlareTexture;
FastPropertyName kBlitMainTex;
FastPropertyName kCameraDepthTextureST, kCameraDepthNormalsTextureST, kLastCameraDepthTextureST,
    kLastCameraDepthNormalsTextureST;
} // namespace CameraPropertyNames

namespace
{
using namespace CameraPropertyNames;

// Interned before any module initialisation, in this order, so the registry ids keep it.
struct InternInOrder
{
    InternInOrder()
    {
        kCameraDepthTexture.Init("_CameraDepthTexture");
        kCameraDepthNormalsTexture.Init("_CameraDepthNormalsTexture");
        kLastCameraDepthTexture.Init("_LastCameraDepthTexture");
        kLastCameraDepthNormalsTexture.Init("_LastCameraDepthNormalsTexture");
        kReflection.Init("_Reflection");
        kMainTex.Init("_MainTex");
        kTexel.Init("_Texel");
        kLevel.Init("_Level");
        kScale.Init("_Scale");
        kRadius.Init("_Radius");
        kTexA.Init("_TexA");
        kTexB.Init("_TexB");
        kValue.Init("_value");
        kFlareTexture.Init("_FlareTexture");
        kBlitMainTex.Init("_MainTex");
        kCameraDepthTextureST.Init("_CameraDepthTexture_ST");
        kCameraDepthNormalsTextureST.Init("_CameraDepthNormalsTexture_ST");
        kLastCameraDepthTextureST.Init("_LastCameraDepthTexture_ST");
        kLastCameraDepthNormalsTextureST.Init("_LastCameraDepthNormalsTexture_ST");
    }
};
// Its construction is what runs the Init calls. Static objects of one source file are constructed
// in the order of their definitions, so this one has to stay below the holders it fills.
const InternInOrder s_InternInOrder;
} // namespace
