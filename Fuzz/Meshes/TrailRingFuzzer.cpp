// A trail's point ring driven by arbitrary frames, then its points through the line builder. The
// first bytes set the corner and cap vertex counts (0-90 after the consistency rule), alignment,
// texture mode, the point lifetime and the minimum vertex distance; then each 16 bytes are one frame:
// its time and where the object is (NaN, infinities, repeats and time going backwards included), at
// most 64 frames. The ring never reads outside itself, and the build writes every vertex the counts
// promise inside the output and nothing past it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
constexpr size_t kSettingsBytes = 12;
constexpr size_t kFrameBytes = 16;
constexpr size_t kMaxFrames = 64;
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

TimeManager* g_Time = nullptr;

void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> seed(kSettingsBytes, 0);
    seed[0] = 4;
    seed[1] = 2;
    const float lifetime = 1.0f;
    std::memcpy(seed.data() + 4, &lifetime, 4);
    for (int frame = 0; frame < 5; ++frame)
    {
        const float record[4] = {0.25f * float(frame), float(frame), float(frame % 2), 0.0f};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
        seed.insert(seed.end(), bytes, bytes + sizeof(record));
    }
    WriteFuzzSeed(folder, "zigzag", seed.data(), seed.size());
    // Points aged out while new ones arrive: the ring wraps and grows.
    const float record[4] = {3.0f, 9.0f, 9.0f, 9.0f};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(record);
    seed.insert(seed.end(), bytes, bytes + sizeof(record));
    WriteFuzzSeed(folder, "aged", seed.data(), seed.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    g_Time = NewObject<TimeManager>();
    SetManagerBySlot(kTimeManagerSlot, g_Time);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kSettingsBytes)
        return 0;
    GameObject* object = CreateGameObjectWithComponents("Trail", {"Transform", "TrailRenderer"});
    object->Activate();
    TrailRenderer* trail = object->GetComponent<TrailRenderer>();
    trail->Reset();
    LineParameters& parameters = *trail->GetParameters();
    parameters.numCornerVertices = static_cast<int8_t>(data[0]);
    parameters.numCapVertices = static_cast<int8_t>(data[1]);
    parameters.alignment = data[2] & 1;
    parameters.textureMode = data[3] & 1;
    parameters.ApplyLineConsistency();
    std::memcpy(&trail->m_Time, data + 4, sizeof(float));
    std::memcpy(&trail->m_MinVertexDistance, data + 8, sizeof(float));

    const size_t frames = std::min((size - kSettingsBytes) / kFrameBytes, kMaxFrames);
    Transform* transform = object->FindTransform();
    for (size_t i = 0; i < frames; ++i)
    {
        float record[4];
        std::memcpy(record, data + kSettingsBytes + i * kFrameBytes, sizeof(record));
        g_Time->SetFrameTime(record[0]);
        transform->SetLocalPositionNotify(Vector3f(record[1], record[2], record[3]));
        Renderer::ProcessPendingSceneUpdates(true);
    }

    // The live points newest first behind the head, as the geometry jobs gather them.
    const int count = trail->GetPointCount();
    const TrailRenderer::TrailPoints& ring = *trail->GetPoints();
    if (count < 0 || static_cast<size_t>(count) > ring.points.size())
        __builtin_trap();
    std::vector<Vector3f> positions;
    positions.push_back(transform->GetPosition());
    for (int i = 0; i < count; ++i)
        positions.push_back(trail->GetPoint(i).position);
    AABB bounds;
    trail->GetWorldAABB(bounds);

    const uint64_t vertices = ComputeLineVertexCount(positions.size(), parameters.numCornerVertices, parameters.numCapVertices);
    std::vector<uint8_t> out(vertices * kLineVertexStride + kGuardBytes, kGuard);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    Matrix4x4f back;
    back.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
    if (vertices > 0)
        BuildLineGeometry(out.data(), parameters, view, back, positions.data(), static_cast<int>(positions.size()));
    for (size_t i = vertices * kLineVertexStride; i < out.size(); ++i)
    {
        if (out[i] != kGuard)
            __builtin_trap();
    }
    DestroyGameObjectHierarchy(*object);
    Renderer::ProcessPendingSceneUpdates(true);
    return 0;
}
