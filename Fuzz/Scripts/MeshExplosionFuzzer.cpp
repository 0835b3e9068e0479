// The mesh exploder's preparation, in both modes, and the combined pieces' first animator step, on
// meshes built from arbitrary bytes. An input is:
//   u8 flags (bit 0 fragment mode, 1 directions from normals, 2 from the bounds centre, 3 normals,
//     4 tangents, 5 both UV sets, 6 colours, 7 line topology for odd index counts),
//   u8 vertex count (1..64), u8 submesh count (1..4), u8 vertex count kept afterwards (0 keeps all:
//     fewer leaves indices pointing past the vertices),
//   then the vertices' positions as raw floats (non-finite ones included) and per submesh a u8 index
//   count (up to 63) followed by that many u8 indices (taken modulo the vertex count).
// Missing bytes read as zero. Managed failures and the exploder's logged errors are the answers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"
#include "Scripts/Support/Explosion/MeshExploder.h"

namespace Api = TavixEngine;

namespace
{
constexpr int kMaxVertices = 64;
constexpr int kMaxSubMeshes = 4;
constexpr int kMaxIndices = 63;

enum Flags : uint8_t
{
    kFragments = 1 << 0,
    kFromNormals = 1 << 1,
    kFromBoundsCentre = 1 << 2,
    kNormals = 1 << 3,
    kTangents = 1 << 4,
    kUvs = 1 << 5,
    kColours = 1 << 6,
    kLines = 1 << 7,
};

TimeManager* g_Time = nullptr;
Support::MeshExploder* g_Exploder = nullptr;

// Reads the input front to back; past its end every byte is zero.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    float Float()
    {
        uint8_t bytes[sizeof(float)];
        for (uint8_t& byte : bytes)
            byte = Byte();
        float value;
        std::memcpy(&value, bytes, sizeof(value));
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

template <class T>
System::ArrayOf<T>* Filled(int count, T value)
{
    auto* array = System::ArrayOf<T>::New(count);
    for (T& element : *array)
        element = value;
    return array;
}

Api::Mesh* BuildMesh(Reader& in, uint8_t flags)
{
    const int vertexCount = 1 + in.Byte() % kMaxVertices;
    const int subMeshCount = 1 + in.Byte() % kMaxSubMeshes;
    const int kept = in.Byte() % (vertexCount + 1);
    auto* mesh = VortanNew<Api::Mesh>();
    auto* positions = System::ArrayOf<Api::Vector3>::New(vertexCount);
    for (Api::Vector3& p : *positions)
        p = Api::Vector3(in.Float(), in.Float(), in.Float());
    mesh->SetVertices(positions);
    if (flags & kNormals)
        mesh->SetNormals(Filled(vertexCount, Api::Vector3(in.Float(), in.Float(), in.Float())));
    if (flags & kTangents)
        mesh->SetTangents(Filled(vertexCount, Api::Vector4(in.Float(), in.Float(), in.Float(), in.Float())));
    if (flags & kUvs)
    {
        mesh->SetUv0(Filled(vertexCount, Api::Vector2(in.Float(), in.Float())));
        mesh->SetUv1(Filled(vertexCount, Api::Vector2(in.Float(), in.Float())));
    }
    if (flags & kColours)
        mesh->SetColors(Filled(vertexCount, Api::Color(in.Float(), in.Float(), in.Float(), in.Float())));

    ::Mesh& native = *static_cast<::Mesh*>(ScriptingObjectToNative(mesh));
    native.SetSubMeshCount(subMeshCount, false);
    const int32_t topology = (flags & kLines) != 0 ? kPrimitiveLines : kPrimitiveTriangles;
    for (int s = 0; s < subMeshCount; ++s)
    {
        const int count = in.Byte() % (kMaxIndices + 1);
        std::vector<uint32_t> indices(static_cast<size_t>(count));
        for (uint32_t& index : indices)
            index = in.Byte() % static_cast<uint32_t>(vertexCount);
        native.SetIndices(indices.data(), static_cast<uint32_t>(count), s, topology, 0);
    }
    if (kept > 0 && kept < vertexCount)
        native.ResizeVertices(static_cast<uint32_t>(kept), native.GetAvailableChannels());
    return mesh;
}

void DestroyIfAlive(Api::Object* object)
{
    if (Api::Object::IsAlive(object))
        Api::Object::DestroyImmediate(object, false);
}

// Everything one input made: the prepared meshes, the pieces' object and its mesh copy.
void Release(Api::Mesh* source, Api::GameObject* pieces)
{
    if (Api::Object::IsAlive(pieces))
        DestroyIfAlive(pieces->GetComponentOfType<Support::ExplodedMeshAnimator>()->mesh);
    DestroyIfAlive(pieces);
    Support::MeshExplosionPreparation& prepared = g_Exploder->preparation;
    DestroyIfAlive(prepared.startMesh);
    if (prepared.fragmentMeshes != nullptr)
    {
        for (Api::Mesh* fragment : *prepared.fragmentMeshes)
            DestroyIfAlive(fragment);
    }
    prepared = Support::MeshExplosionPreparation{};
    DestroyIfAlive(source);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzStartSupportScripts();
    g_Time = NewObject<TimeManager>();
    SetManagerBySlot(kTimeManagerSlot, g_Time);

    auto* host = VortanNew<Api::GameObject>(System::String::New("Fuzzed"));
    VortanApiGCHandleNew(host, false);
    host->AddComponentOfType<Api::MeshFilter>();
    host->AddComponentOfType<Api::MeshRenderer>();
    g_Exploder = host->AddComponentOfType<Support::MeshExploder>();
    g_Exploder->fadeDuration = 0.0f; // the pieces stay until this input releases them
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint8_t flags = in.Byte();
    g_Exploder->mode = (flags & kFragments) != 0 ? Support::ExplosionMode::Fragments : Support::ExplosionMode::CombinedMesh;
    g_Exploder->directionFromNormals = (flags & kFromNormals) != 0;
    g_Exploder->fromBoundsCentre = (flags & kFromBoundsCentre) != 0;
    Api::Mesh* source = BuildMesh(in, flags);
    Api::GameObject* pieces = nullptr;
    try
    {
        g_Exploder->Prepare(source);
        // The first animator step runs inside Setup.
        if (!g_Exploder->IsFragmentMode())
            pieces = g_Exploder->Explode();
    }
    catch (const VortanManagedException&)
    {
        // Index failures are the script layer's answer to indices past the vertices.
    }
    Release(source, pieces);
    return 0;
}
