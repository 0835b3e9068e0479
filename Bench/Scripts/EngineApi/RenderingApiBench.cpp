// Script rendering calls against the engine doing the same work directly:
// - SendMouseEvents.DoSendMouseEvents over 4 cameras and 1,000 box colliders, the pointer over a box in
//   every camera (one over message a frame), against the same camera loop written in C++ over the
//   engine's cameras, raycasts and message sending (goal within 1.5x);
// - 10,000 GL lines from script (GL.Begin, 20,000 GL.Vertex3, GL.End) against the device's immediate
//   drawing called directly, on llvmpipe, each frame finished (goal within 1.3x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/KitRaycast.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"

namespace
{
// Measures two script rendering paths, each beside a C++ counterpart that uses the same scene, so
// the two sides of a pair differ in the calls they make and not in their data. Mouse() and Lines()
// build their scenes on first use as function statics, and a benchmark calls its accessor before
// the timed loop to keep the setup out of the measurement. The mouse pair works on the managers,
// boxes, cameras and pointer that MouseWorld sets up. The line pair draws with the material pass
// that LineWorld sets once, and skips with an error when the device, shader or pass is not ready.
constexpr int kCameraCount = 4;
constexpr int kBoxCount = 1000;
constexpr int kGridSide = 40;
constexpr int kTargetSize = 64;
constexpr int kLineCount = 10000;
constexpr const char* kOverMessage = "OnMouseOver";

// --- Mouse events -----------------------------------------------------------------------------------
struct MouseWorld
{
    MouseWorld()
    {
        BehaviourBench::StartBenchEngineImage();
        input = NewObject<InputManager>();
        input->Reset();
        SetManagerBySlot(kInputManagerSlot, input);
        physics = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, physics);
        // A grid of unit boxes at z = 5; the pointer at the target's centre is over the box at the origin.
        for (int i = 0; i < kBoxCount; ++i)
        {
            GameObject* box = CreateGameObject("Bench Box", {"Transform"});
            // The index is split in integers before the cast: x runs from -20 to 19 and the 25
            // rows give y from -20 to 4. Box 820 lands on x = 820 % 40 - 20 = 0 and y = 820 / 40 -
            // 20 = 0, the one under the pointer.
            box->FindTransform()->SetPosition(Vector3f(float(i % kGridSide - kGridSide / 2), float(i / kGridSide - kGridSide / 2), 5.0f));
            AddComponentByName(box, "BoxCollider", nullptr);
        }
        // Steps the physics once after the last box is placed and before a benchmark casts a ray.
        physics->Simulate();
        target.width = target.height = kTargetSize;
        RenderSurfaceBase* const colour[1] = {&target};
        for (int i = 0; i < kCameraCount; ++i)
        {
            Camera* camera = CreateGameObject("Bench Camera", {"Camera"})->GetComponent<Camera>();
            // The cameras draw to a bare colour surface and are given no render texture, because
            // the C++ loop passes over a camera that has a target texture. They receive the
            // address of a member, which stays valid because the world is a function static that
            // is neither moved nor copied.
            camera->SetTargetBuffers(nullptr, 1, colour, nullptr, nullptr);
            camera->SetOrthographic(true);
            camera->SetOrthographicSize(2.0f);
            // Depths 0 to 3 give each camera its own place in the drawing order.
            camera->SetDepth(float(i));
            camera->SetClearFlags(Camera::kClearDepthOnly);
        }
        // Half of 64 on both axes puts the pointer at (32, 32), well inside the target.
        input->SetMousePosition(Vector2f(kTargetSize / 2.0f, kTargetSize / 2.0f));
    }

    InputManager* input = nullptr;
    PhysicsManager* physics = nullptr;
    RenderSurfaceBase target{};
};

MouseWorld& Mouse()
{
    static MouseWorld s_World;
    return s_World;
}

void BM_SendMouseEventsFromScript(benchmark::State& state)
{
    // Called for its side effect: the first call builds the world here, outside the timed loop.
    Mouse();
    for (auto _ : state)
        TavixEngine::SendMouseEvents::DoSendMouseEvents(1);
    // One item is one camera, in both mouse benchmarks, so their item rates can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * kCameraCount);
}
BENCHMARK(BM_SendMouseEventsFromScript);

// The dispatch's camera loop without the script layer: the same rectangle test, rays, masks and
// raycasts per camera, then the over message to the slots' hits (no button is pressed).
struct NativeHit
{
    GameObject* target = nullptr;
    Camera* camera = nullptr;
};

// Gathers the cameras afresh in each iteration, lets each one cast into the shared hit slots, and
// sends messages after the last camera. A later camera's hit replaces an earlier one in the same
// slot, so four cameras over the same box still lead to one message.
void BM_SendMouseEventsCameraLoopInCpp(benchmark::State& state)
{
    MouseWorld& world = Mouse();
    // The cast yields null when the installed interface is not a KitRaycast, and the loop then
    // goes without 3D hits.
    KitRaycast* raycast = dynamic_cast<KitRaycast*>(GetIRaycast());
    IPhysics2D* physics2D = GetIPhysics2D();
    CameraRegistry* registry = GetCameraRegistry();
    std::vector<Camera*> cameras;
    for (auto _ : state)
    {
        const Vector2f& pointer = world.input->GetMousePosition();
        // Clearing keeps the vector's capacity, so after the first iteration the same number of
        // cameras needs no new allocation.
        cameras.clear();
        for (const PPtr<Camera>& camera : registry->GetDisplayCameras())
            cameras.push_back(camera);
        for (const PPtr<Camera>& camera : registry->GetTextureCameras())
            cameras.push_back(camera);
        // Made anew in each iteration so that no hit carries over. Slot 1 takes the 3D hit and
        // slot 2 the 2D hit; slot 0 stays empty here and is passed over when messages are sent.
        NativeHit hits[3];
        for (Camera* camera : cameras)
        {
            if (camera == nullptr || static_cast<RenderTexture*>(camera->GetTargetTexture()) != nullptr)
                continue;
            const Rectf rect = camera->GetPixelRect();
            // The rectangle is half open: with x = 0 and width = 64, a pointer at 0 is inside and
            // one at 64 is outside, so cameras side by side never both claim the shared edge.
            if (!(pointer.x >= rect.x && pointer.x < rect.x + rect.width && pointer.y >= rect.y && pointer.y < rect.y + rect.height))
                continue;
            if (camera->GetEventMask() == 0)
                continue;
            const Ray ray = camera->ScreenPointToRay(pointer);
            const float dz = ray.direction.z;
            // Stretches the clip range along the ray: a depth of 100 with dz = 0.5 gives a
            // distance of 200. A ray almost parallel to the clip planes gets an infinite distance,
            // which avoids a division by zero.
            const float distance = std::fabs(dz) < 1e-6f ? std::numeric_limits<float>::infinity()
                                                         : std::fabs((camera->GetFar() - camera->GetNear()) / dz);
            // A layer must be in both the culling and the event mask, and bit 2 is always taken
            // out: two full masks give 0xFFFFFFFB.
            const uint32_t mask = camera->GetCullingMask() & camera->GetEventMask() & ~(1u << 2);
            RaycastHit hit{};
            if (raycast != nullptr && raycast->Raycast(ray, mask, QueryTriggerInteraction::UseGlobal, hit, distance))
                hits[1] = {raycast->GetHitGameObject(hit), camera};
            RaycastHit2D hit2D;
            if (physics2D != nullptr && physics2D->GetRayIntersection(ray, mask, hit2D, distance) && hit2D.collider != nullptr)
                hits[2] = {hit2D.collider->GetGameObjectPtr(), camera};
        }
        for (const NativeHit& hit : hits)
            if (hit.target != nullptr)
                SendMessageToGameObject(*hit.target, kOverMessage, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kCameraCount);
}
BENCHMARK(BM_SendMouseEventsCameraLoopInCpp);

// --- GL lines ---------------------------------------------------------------------------------------
const char* const kColorProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";

struct LineWorld
{
    // Each early return leaves ready false, which both line benchmarks test before they draw. The
    // device member is constructed before this body runs, so it can be tested right after the
    // script runtime starts.
    LineWorld()
    {
        BehaviourBench::StartBenchScriptRuntime();
        if (gles.device == nullptr)
            return;
        CreateSharedPassContext();
        Shader* shader = BenchLoadShader(
            R"({"name": "Bench/Green", "properties": [], "subShaders": [{"passes": [
            {"name": "P", "tags": {"LightMode": "Always"}, "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "g.glsl"}]}]})",
            kColorProgram);
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(shader, 0);
        script = static_cast<TavixEngine::Material*>(GetScriptingObjectForNative(material));
        // The wrapper is kept in an ordinary C++ field, so a handle is taken to hold it for the
        // collector. The handle is not stored and therefore never released, which fits a world
        // that lasts as long as the process.
        VortanApiGCHandleNew(script, false);
        // The pass is set once, here; neither line benchmark sets it again.
        ready = script->SetPass(0);
    }

    BenchGLESDevice gles{kTargetSize};
    Material* material = nullptr;
    TavixEngine::Material* script = nullptr;
    bool ready = false;
};

LineWorld& Lines()
{
    static LineWorld s_World;
    return s_World;
}

float LineY(int i)
{
    return float(i) / kLineCount;
}

void BM_GLLinesFromScript(benchmark::State& state)
{
    LineWorld& world = Lines();
    if (!world.ready)
    {
        state.SkipWithError("no GLES device or pass");
        return;
    }
    for (auto _ : state)
    {
        TavixEngine::GL::Begin(TavixEngine::GL::LINES);
        for (int i = 0; i < kLineCount; ++i)
        {
            TavixEngine::GL::Vertex3(0.0f, LineY(i), 0.0f);
            TavixEngine::GL::Vertex3(1.0f, LineY(i), 0.0f);
        }
        TavixEngine::GL::End();
        // Finishing inside the loop charges the drawing to the iteration that issued it, and the
        // device benchmark does the same.
        world.gles.device->Finish();
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_GLLinesFromScript)->Unit(benchmark::kMillisecond);

void BM_GLLinesOnTheDevice(benchmark::State& state)
{
    LineWorld& world = Lines();
    if (!world.ready)
    {
        state.SkipWithError("no GLES device or pass");
        return;
    }
    GfxDevice& device = *world.gles.device;
    ChannelAssigns channels;
    // Read after Lines() has set the pass, so that the direct calls use the channel mask of the
    // script's immediate pass.
    channels.channelMask = GetScriptImmediatePass().channelMask;
    for (auto _ : state)
    {
        device.ImmediateBegin(kPrimitiveLines, &channels);
        for (int i = 0; i < kLineCount; ++i)
        {
            device.ImmediateVertex(0.0f, LineY(i), 0.0f);
            device.ImmediateVertex(1.0f, LineY(i), 0.0f);
        }
        device.ImmediateEnd();
        device.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_GLLinesOnTheDevice)->Unit(benchmark::kMillisecond);
} // namespace
