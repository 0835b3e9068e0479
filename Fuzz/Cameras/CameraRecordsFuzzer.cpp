// Arbitrary bytes read as a stored Camera or GraphicsSettings, then the after-load repairs and, for a
// camera, every matrix and conversion. The first byte picks the record (bit 0), the reader (bits 1-2:
// 0 the stream reader, 1 the swapping stream reader, 2 and 3 the converting reader over the record's
// own type tree, 3 in the other byte order) and the target size (bits 3-7). The rest is the stored data.
// A camera that IsValidToRender accepts must give finite matrices.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"

namespace
{
void RequireFinite(const Matrix4x4f& m)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!std::isfinite(m[i]))
            __builtin_trap(); // a camera valid to render produced a non-finite matrix
    }
}

void ExerciseCamera(Camera& camera, int targetSize)
{
    RenderSurfaceBase target{};
    target.width = targetSize;
    target.height = targetSize / 2 + 1;
    RenderSurfaceBase* const colour[1] = {&target};
    camera.SetTargetBuffers(nullptr, 1, colour, nullptr, nullptr);

    Matrix4x4f skybox;
    camera.GetSkyboxProjectionMatrix(skybox, camera.GetNear());
    Plane planes[6];
    float farBase = 0.0f;
    camera.CalculateFrustumPlanes(planes, camera.GetWorldToClipMatrix(), farBase, true, camera.GetFar());
    camera.UpdatePreviousViewProjectionMatrix();
    if (camera.IsValidToRender())
    {
        RequireFinite(camera.GetWorldToCameraMatrix());
        RequireFinite(camera.GetProjectionMatrix());
        RequireFinite(camera.GetWorldToClipMatrix());
        RequireFinite(camera.GetCullingMatrix());
        RequireFinite(camera.GetPreviousViewProjectionMatrix());
    }
    (void)camera.GetProjectionNear();
    (void)camera.GetProjectionFar();
    (void)camera.GetRenderingPath();
    (void)camera.GetScreenViewportRect();
    const Vector3f probe(0.25f * float(targetSize), 3.0f, 10.0f);
    (void)camera.ScreenPointToRay(Vector2f(probe.x, probe.y));
    (void)camera.ScreenToWorldPoint(probe);
    bool ok = false;
    (void)camera.WorldToScreenPoint(probe, &ok);
    (void)camera.WorldToViewportPoint(probe);
    (void)camera.ScreenToViewportPoint(probe);
    (void)camera.ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 5.0f));
    (void)camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 5.0f));
    (void)camera.GetFarPlaneWorldWidth();
    camera.ResetAspect();
}

dynamic_array<uint8_t> StreamBytes(Object& object)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    WriteObjectToBuffer(object, bytes, 0);
    return bytes;
}

// A perspective and an orthographic camera and a settings record, each for the stream reader (mode 0
// with a 640-pixel target) and the converting reader (mode 4).
void WriteSeeds(const char* folder)
{
    Camera* perspective = NewObject<Camera>();
    perspective->SetFieldOfView(50.0f);
    perspective->SetFar(100.0f);
    perspective->SetNormalizedViewportRect(Rectf(0.1f, 0.0f, 0.8f, 1.0f));
    Camera* orthographic = NewObject<Camera>();
    orthographic->SetOrthographic(true);
    orthographic->SetOrthographicSize(7.0f);
    orthographic->SetNear(-5.0f);
    GraphicsSettings* settings = NewObject<GraphicsSettings>();
    settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(3));
    settings->GetTierSettings(2).renderingPath = 3;
    struct Seed
    {
        const char* name;
        Object* object;
        uint8_t mode;
    } seeds[] = {{"perspective", perspective, 10 << 3}, {"perspective-converted", perspective, (10 << 3) | 4},
                 {"orthographic", orthographic, 5 << 3}, {"settings", settings, 1}, {"settings-converted", settings, 5}};
    for (const Seed& seed : seeds)
    {
        const dynamic_array<uint8_t> bytes = StreamBytes(*seed.object);
        WriteFuzzSeedWithMode(folder, seed.name, seed.mode, bytes.data(), bytes.size());
    }
    DestroyAndFreeObject(perspective);
    DestroyAndFreeObject(orthographic);
    DestroyAndFreeObject(settings);
}

void ExerciseSettings(GraphicsSettings& settings)
{
    for (unsigned type = 0; type < 10; ++type)
        (void)settings.GetBuiltinShaderSettings(type);
    for (int tier = -1; tier <= 3; ++tier)
        (void)settings.GetTierSettings(tier);
    (void)settings.WarmUpPreloadedShaders();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    static bool s_Hooked = false;
    if (!s_Hooked)
    {
        s_Hooked = true;
        RegisterDefaultConversions();
    }
    if (size < 1)
        return 0;

    const uint8_t selector = data[0];
    const bool isCamera = (selector & 1) == 0;
    Object* object = isCamera ? static_cast<Object*>(NewObject<Camera>()) : static_cast<Object*>(NewObject<GraphicsSettings>());
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    const int reader = (selector >> 1) & 3;
    if (reader == 0)
        FuzzReadStream<StreamReader>(*object, bytes);
    else if (reader == 1)
        FuzzReadStream<SwappingStreamReader>(*object, bytes);
    else
    {
        TypeTree tree(MemoryLabel::Test);
        GenerateTypeTree(*object, tree, 0);
        FuzzReadConverting(*object, tree, bytes, reader == 3);
    }
    object->OnAfterLoad(0);
    if (isCamera)
        ExerciseCamera(*static_cast<Camera*>(object), (selector >> 3) * 64);
    else
        ExerciseSettings(*static_cast<GraphicsSettings*>(object));
    DestroyAndFreeObject(object);
    return 0;
}
