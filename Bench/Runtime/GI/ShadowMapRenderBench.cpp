/*
 * Times one shadow map made by the engine against hand-issued GL draws of the same casters. Both
 * benchmarks share one lazily built world that holds the device, scene, light, camera and
 * managers. Each run brackets its work with Begin, which culls and picks the light, and End, which
 * drops the cull and the job system. The engine path goes through Render on every iteration. The
 * raw path calls Render once, copies the cascade matrices and caster masks out of the returned
 * header, and then loops over plain GL calls.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchShaders.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

// A 4-cascade directional shadow map of 1,000 casters (job set-up, cascade fit, caster sort and
// drawing through the caster pass) against raw depth-only draws of the same quads into the same atlas
// tiles: glViewport per tile, glUseProgram, then glUniformMatrix4fv and glDrawElements per caster
// (goal within 1.3x CPU time). Both end with glFinish.
namespace
{
// With 40 casters to a row this makes 1000 / 40 = 25 full rows. The depth step in the constructor
// divides by that integer quotient.
constexpr int kCasterCount = 1000;
// Used just when Begin has to create the job system; one that already exists keeps its own worker
// count.
constexpr int kWorkers = 8;
constexpr int kGridSide = 40;
constexpr int kContextSize = 256;

// Both stages share one text, split by the VERTEX and FRAGMENT blocks. The raw benchmark looks up
// glstate_matrix_mvp by name in the bound program, so renaming the uniform here must be matched
// there.
const char* const kCasterProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                   "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                   "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(0.0); }\n#endif\n";

// Owns the whole test scene. The constructor may stop early and leave the later pointers null;
// ready turns true on its last line, and Begin refuses to run without it. The made* flags record
// which globals were created here, so that teardown leaves the others alone.
struct ShadowWorld
{
    ShadowWorld()
    {
        gles.emplace(kContextSize);
        device = gles->device;
        // Without a device nothing below can be built. Returning with ready still false makes
        // Begin skip the benchmark instead of crashing.
        if (device == nullptr)
            return;
        CreateSharedPassContext();
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            madeScene = true;
        }
        if (GetTempRenderTargetPool() == nullptr)
        {
            CreateTempBufferPool();
            madePool = true;
        }
        // The quality and graphics settings go into their manager slots before any shader, light
        // or camera exists, so everything built later sees four cascades and a shadow distance of
        // 50.
        quality = NewObject<QualitySettings>();
        SetManagerBySlot(kQualitySettingsSlot, quality);
        QualitySetting& level = quality->GetCurrentMutable();
        level.shadows = 2;
        level.shadowCascades = 4;
        level.shadowDistance = 50.0f;
        level.shadowResolution = 3;
        settings = NewObject<GraphicsSettings>();
        SetManagerBySlot(kGraphicsSettingsSlot, settings);
        // Every tier is switched on, so the result does not depend on which tier is active for
        // this device.
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            settings->GetTierSettings(tier).useCascadedShadowMaps = true;

        shader = BenchLoadShader(
            R"({"name": "Bench/Caster", "subShaders": [{"passes": [{"name": "C", "tags": {"LightMode": "ShadowCaster"},
            "state": {"zTest": 4, "zWrite": 1, "culling": 0}, "program": "c.glsl"}]}]})",
            kCasterProgram);
        // An unsupported shader ends the set-up here. The shader pointer stays set, so the
        // destructor can still free it.
        if (shader == nullptr || !Shader::IsSupported(shader))
            return;
        material = Material::CreateMaterial(shader, 0);
        mesh = NewObject<Mesh>();
        // A flat quad of 0.6 by 0.6 units in the XY plane. Its two triangles share corners 0 and
        // 2, and their six indices are the count that the raw path passes to glDrawElements.
        const Vector3f corners[4] = {{-0.3f, -0.3f, 0}, {0.3f, -0.3f, 0}, {0.3f, 0.3f, 0}, {-0.3f, 0.3f, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        mesh->RecalculateBounds();
        for (int i = 0; i < kCasterCount; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Bench Caster", {"Transform", "MeshFilter", "MeshRenderer"});
            // A field of quads from 2 to 47 units ahead, so every cascade gets its share.
            const float x = -20.0f + 40.0f * float(i % kGridSide) / kGridSide;
            // Caster 85 is column 5 of row 2: x = -20 + 40 * 5 / 40 = -15 and z = 2 + 45 * 2 / 25
            // = 5.6. The row comes from an integer division, so all 40 casters of a row share one
            // depth.
            const float z = 2.0f + 45.0f * float(i / kGridSide) / (kCasterCount / kGridSide);
            object->FindTransform()->SetLocalPositionNotify(Vector3f(x, -1.0f, z));
            object->Activate();
            object->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
            objects.push_back(object);
        }
        GameObject* lightObject = CreateGameObjectWithComponents("Bench Sun", {"Transform", "Light"});
        lightObject->FindTransform()->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.8f, 0.3f, 0.0f)));
        lightObject->Activate();
        objects.push_back(lightObject);
        light = lightObject->GetComponent<Light>();
        // A directional light with hard shadows is the case that uses cascades. Begin later finds
        // it among the culled lights by its shadowedLightIndex.
        light->SetLightType(kLightDirectional);
        light->GetSharedLightData().m_Shadows.m_Type = kLightShadowsHard;

        GameObject* cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera"});
        cameraObject->Activate();
        objects.push_back(cameraObject);
        camera = cameraObject->GetComponent<Camera>();
        // The camera targets the device's own back buffer surfaces. It is used for culling and
        // cascade fitting here; neither benchmark renders its view.
        RenderSurfaceBase* const colour[1] = {device->GetBackBufferColorSurface()};
        camera->SetTargetBuffers(nullptr, 1, colour, device->GetBackBufferDepthSurface(), nullptr);
        // The far plane lies beyond both the shadow distance of 50 and the last row of quads, so
        // it does not cut casters off.
        camera->SetFar(100.0f);
        camera->SetRenderingPath(Camera::kRenderPathForward);
        camera->ResetAspect();
        // Pending transform and renderer changes are flushed before the loop below reads world
        // bounds, which would otherwise be read ahead of those updates.
        Renderer::ProcessPendingSceneUpdates(true);
        // Uploading now keeps the first buffer upload out of the timed loops.
        mesh->UploadToGfxDevice();
        for (const GameObject* object : objects)
        {
            // The light and camera objects are in the same list but have no MeshRenderer, so they
            // add nothing to the receiver bounds.
            if (const MeshRenderer* renderer = object->GetComponent<MeshRenderer>())
            {
                AABB bounds = renderer->GetRendererData().m_WorldAABB;
                // Centre minus extent and centre plus extent are opposite corners of the box, and
                // adding both grows the bounds to hold all of it.
                receivers.Encapsulate(bounds.m_Center - bounds.m_Extent);
                receivers.Encapsulate(bounds.m_Center + bounds.m_Extent);
            }
        }
        ready = true;
    }
    // Tears down in reverse dependency order: the cull and scene objects go first, then the assets
    // they use, the managers, the pool and scene, and the GL device last. Null checks are needed
    // because the constructor can return before these members are set.
    ~ShadowWorld()
    {
        cull.Destroy();
        FreeBenchGameObjects(objects);
        // Flushes the removal of the freed renderers while the material and mesh they used still
        // exist.
        Renderer::ProcessPendingSceneUpdates(true);
        if (material != nullptr)
            DestroyAndFreeObject(material);
        if (mesh != nullptr)
            DestroyAndFreeObject(mesh);
        if (shader != nullptr)
            DestroyAndFreeObject(shader);
        // The slots are cleared before the objects are freed, so no lookup can return a dangling
        // manager.
        SetManagerBySlot(kGraphicsSettingsSlot, nullptr);
        SetManagerBySlot(kQualitySettingsSlot, nullptr);
        if (settings != nullptr)
            DestroyAndFreeObject(settings);
        if (quality != nullptr)
            DestroyAndFreeObject(quality);
        if (madePool)
        {
            GetTempRenderTargetPool()->Cleanup();
            DestroyTempBufferPool();
        }
        if (madeScene)
            DestroyRendererScene();
        // The shared pass context is created just after the device check, so a null device means
        // there is none to destroy.
        if (device != nullptr)
            DestroySharedPassContext();
        gles.reset();
    }

    // A fresh cull per benchmark, destroyed by End, so no job memory outlives the benchmark.
    bool Begin(benchmark::State& state)
    {
        // Forgets the light of the previous run, since an index is valid for just the cull that
        // produced it.
        lightIndex = -1;
        if (!JobSystemExists())
        {
            CreateJobSystem(kWorkers);
            madeJobs = true;
        }
        if (ready)
        {
            camera->Cull(cull);
            for (size_t i = 0; i < cull.activeLights.size(); ++i)
            {
                // There is no break, so the last shadowed light would win. The scene has a single
                // light, which leaves one candidate.
                if (cull.activeLights[i].shadowedLightIndex >= 0)
                    lightIndex = static_cast<int>(i);
            }
        }
        if (!ready || lightIndex < 0)
        {
            state.SkipWithError("no OpenGL ES device, scene or shadowed light");
            // Begin cleans up after its own failure, so a caller that gets false returns at once
            // and does not call End.
            End();
            return false;
        }
        return true;
    }
    void End()
    {
        // The cull goes before the job system, and resetting madeJobs lets the next Begin create a
        // new one.
        cull.Destroy();
        if (madeJobs)
            DestroyJobSystem();
        madeJobs = false;
    }

    // One shadow map the engine's way; the texture goes back to the pool, the header is handed out.
    ShadowMapJobHeader* Render()
    {
        // Needs a successful Begin, which fills cull and lightIndex. The caller must Release a
        // non-null header. The header is returned even when RenderShadowMap yields no texture, so
        // a non-null result does not prove that a map was drawn.
        ShadowMapJobHeader* header = PrepareShadowMapJob(cull, lightIndex, &receivers);
        if (header == nullptr)
            return nullptr;
        if (RenderTexture* map = RenderShadowMap(*header, *g_SharedPassContext))
            GetTempRenderTargetPool()->ReleaseTempBuffer(map);
        return header;
    }

    std::optional<BenchGLESDevice> gles;
    GfxDeviceGLES* device = nullptr;
    QualitySettings* quality = nullptr;
    GraphicsSettings* settings = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    Light* light = nullptr;
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;
    CameraCullOutput cull;
    MinMaxAABB receivers;
    int lightIndex = -1;
    bool madeScene = false;
    bool madePool = false;
    bool madeJobs = false;
    bool ready = false;
};

// Built on first use and shared by both benchmarks. It is held by a plain pointer, so no static
// destructor tears GL down at process exit.
ShadowWorld& GetWorld()
{
    static ShadowWorld* world = new ShadowWorld;
    return *world;
}

void BM_ShadowMapRender4Cascades(benchmark::State& state)
{
    ShadowWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    int64_t draws = 0;
    for (auto _ : state)
    {
        ShadowMapJobHeader* header = world.Render();
        if (header != nullptr)
        {
            // Counts a caster once per map, even if its cascadeMask puts it into several tiles, so
            // the counter below is a caster average and not a number of draw calls.
            draws += static_cast<int64_t>(header->casters.size());
            header->Release();
        }
        world.device->GetApi().glFinish();
    }
    world.End();
    state.counters["casters"] = benchmark::Counter(static_cast<double>(draws) / static_cast<double>(state.iterations()));
    // Items are the casters in the scene, whether or not they survive culling, which keeps the
    // rate comparable with the raw benchmark.
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
// Without UseRealTime the library paces this by the CPU time of the main thread, so work done on
// job workers shows up just as far as the main thread waits actively for it.
BENCHMARK(BM_ShadowMapRender4Cascades)->Unit(benchmark::kMicrosecond);

void BM_ShadowMapRawDepthDraws(benchmark::State& state)
{
    ShadowWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    // One engine map first: its cascades and caster masks, and the caster program left bound.
    ShadowMapJobHeader* header = world.Render();
    if (header == nullptr)
    {
        world.End();
        state.SkipWithError("no shadow map");
        return;
    }
    GfxDeviceGLES& device = *world.device;
    GLESApiLayer& api = device.GetApi();
    TempBufferPool& pool = *GetTempRenderTargetPool();
    // Size and format come from the engine's header, so both benchmarks fill the same number of
    // pixels.
    RenderTexture* map = pool.GetTempBuffer(header->width, header->height, 1, header->format, 0, 1, 0, 1);
    if (map == nullptr || (!map->IsCreated() && !map->Create()))
    {
        header->Release();
        world.End();
        state.SkipWithError("no shadow texture");
        return;
    }
    RenderTexture::SetActive(map, 0, -1, 0, 0);
    const int32_t* channels = world.material->SetPass(0, *g_SharedPassContext);
    MeshBuffers buffers;
    world.mesh->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false);
    const DrawBuffersRange range = world.mesh->GetSubMeshDrawRange(0, false);
    // One draw through the device binds the vertex streams, the index buffer and the pass state.
    // The timed loop relies on that state staying bound, because it issues no binding of its own
    // beyond glUseProgram.
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                       ChannelAssigns{static_cast<uint32_t>(*channels)});
    GLint current = 0;
    // The program is read back from GL because the uniform location must belong to the program
    // that is actually bound.
    api.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const GLuint program = static_cast<GLuint>(current);
    const GLint mvp = api.glGetUniformLocation(program, "glstate_matrix_mvp");
    // Per tile, the matrices of the casters that draw into it.
    std::vector<std::vector<Matrix4x4f>> tiles(kMaxShadowCascades);
    for (int c = 0; c < kMaxShadowCascades; ++c)
    {
        if (!header->cascades[c].enabled)
            continue;
        // The projection-view product is formed once per cascade and multiplied by each world
        // matrix ahead of the loop, so the timed part has no matrix maths. A caster with mask
        // 0b0101 is stored in tiles 0 and 2.
        const Matrix4x4f viewProjection = header->cascades[c].projection * header->cascades[c].view;
        for (const ShadowCasterInfo& caster : header->casters)
        {
            if ((caster.cascadeMask & (1u << c)) != 0)
                tiles[static_cast<size_t>(c)].push_back(viewProjection *
                                                        header->casterNodes.GetNodes()[caster.nodeIndex].worldMatrix);
        }
    }
    // The layout is copied and the matrices are held by value, so the header can be released
    // before timing starts.
    const ShadowAtlasLayout atlas = header->atlas;
    header->Release();
    for (auto _ : state)
    {
        api.glClear(GL_DEPTH_BUFFER_BIT);
        for (int c = 0; c < kMaxShadowCascades; ++c)
        {
            // Tiles fill row by row. With two columns, cascade 3 lands in column 3 % 2 = 1 and row
            // 3 / 2 = 1. A disabled cascade has an empty list and costs just the viewport and
            // program calls.
            api.glViewport((c % atlas.columns) * atlas.tileWidth, (c / atlas.columns) * atlas.tileHeight, atlas.tileWidth,
                           atlas.tileHeight);
            api.glUseProgram(program);
            for (const Matrix4x4f& matrix : tiles[static_cast<size_t>(c)])
            {
                api.glUniformMatrix4fv(mvp, 1, GL_FALSE, matrix.GetPtr());
                // The null pointer is an offset of 0 into the bound index buffer, not client
                // memory.
                api.glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        api.glFinish();
    }
    // The texture returns to the pool after the last glFinish, when no draw into it is pending.
    pool.ReleaseTempBuffer(map);
    world.End();
    state.SetItemsProcessed(state.iterations() * kCasterCount);
}
BENCHMARK(BM_ShadowMapRawDepthDraws)->Unit(benchmark::kMicrosecond);
} // namespace
