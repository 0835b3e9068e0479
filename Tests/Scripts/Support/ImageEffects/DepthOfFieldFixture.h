#pragma once

// The depth-of-field effects' scene: a camera with clip planes 1 and 10, a depth texture of a near
// plane (left of kSplit) and a far plane (the rest) published as the camera's, the linear-depth
// constants for that range, and stripes to blur. A suite at ES 3.1 runs the compute paths.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Tests/Scripts/Support/ImageEffects/CpuPicture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

namespace ImageEffectTests
{
constexpr float kNearClip = 1.0f;
constexpr float kFarClip = 10.0f;
constexpr int32_t kDofWidth = 48;
constexpr int32_t kDofHeight = 24;
constexpr int32_t kSplit = 24; // near plane left of it, far plane from it

// Linear depth as the shaders read it: 1 / (x raw + y) with x = 1 - far / near, y = far / near.
inline float LinearOfRaw(float raw)
{
    const float r = kFarClip / kNearClip;
    return 1.0f / ((1.0f - r) * raw + r);
}
inline float RawOfLinear(float linear)
{
    const float r = kFarClip / kNearClip;
    return (1.0f / linear - r) / (1.0f - r);
}
// A depth byte as the 8-bit depth picture stores it.
inline float Byte(float v)
{
    return std::round(v * 255.0f) / 255.0f;
}

inline float DofStripe(int32_t x, int32_t)
{
    return (x / 2) % 2 == 0 ? 0.8f : 0.2f;
}

template <class Base>
class DepthOfFieldTestAt : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure())
            return;
        const float r = kFarClip / kNearClip;
        int index = -1;
        ASSERT_TRUE(FindBuiltinVector("_ZBufferParams", &index));
        this->Device().SetBuiltinVector(index, Vector4f(1.0f - r, r, (1.0f - r) / kFarClip, r / kFarClip));
    }
    template <class Effect>
    Effect* AddDepthEffect()
    {
        Effect* effect = this->template AddEffect<Effect>();
        this->m_Camera->SetNear(kNearClip);
        this->m_Camera->SetFar(kFarClip);
        return effect;
    }
    // Near plane at linear depth `nearLinear`, far plane at the raw byte `farRaw`.
    void PublishPlanes(float nearLinear, float farRaw)
    {
        const float nearRaw = Byte(RawOfLinear(nearLinear));
        m_NearRaw = nearRaw;
        m_FarRaw = Byte(farRaw);
        this->PublishCameraTexture("_CameraDepthTexture", this->Pattern(kDofWidth, kDofHeight, [this](int32_t x, int32_t) {
            const float v = x < kSplit ? m_NearRaw : m_FarRaw;
            return Api::Color(v, v, v, 1.0f);
        }));
    }
    Api::RenderTexture* Stripes(const PatternFunction& pattern = nullptr)
    {
        Api::RenderTexture* picture = this->PictureOf(this->Pattern(kDofWidth, kDofHeight, pattern ? pattern : [](int32_t x, int32_t y) {
            const float v = DofStripe(x, y);
            return Api::Color(v, v, v, 1.0f);
        }));
        picture->set_wrapMode(kClampWrap);
        return picture;
    }
    template <class Effect>
    Api::RenderTexture* Run(Effect* effect, Api::RenderTexture* source)
    {
        Api::RenderTexture* destination = this->Picture(source->get_width(), source->get_height());
        effect->OnRenderImage(source, destination);
        EXPECT_EQ(this->LentTemporaries(), 0u);
        return destination;
    }

    float m_NearRaw = 0.0f;
    float m_FarRaw = 0.0f;
};

// The image-effect device at a context level with compute (ES 3.1, shader level 50).
class ImageEffectTestES31 : public ImageEffectTest
{
protected:
    void SelectDevice() override
    {
        ImageEffectTest::SelectDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, &CreateAtES31);
    }
    static GfxDevice* CreateAtES31(GfxDeviceRenderer)
    {
        GfxDeviceGLES* device = TAVIX_NEW(GfxDeviceGLES, MemoryLabel::GfxDevice);
        if (device->Init(kGLESContextES31))
            return device;
        TAVIX_DELETE(device, MemoryLabel::GfxDevice);
        return nullptr;
    }
};
} // namespace ImageEffectTests
