// The script mesh's channel and triangle setters with arbitrary arrays, counts, formats, dimensions
// and submesh indices on a quad, through the engine calls scripts make. Each input is a list of
// operations of 16 bytes:
//   u8 operation (0 channel write, 1 triangle write, 2 channel read, 3 list write, 4 submesh count),
//   u8 array kind (Vector2, Vector3, Vector4, Color, Color32, Int32 by value % 6),
//   u16 array length (below 256 elements), i32 channel or submesh, i32 count, u8 format, u8 dimension,
//   u8 calculate-bounds flag, u8 fill byte for the array's contents.
// Every counted loop is bounded by the array length (at most 255 elements) or the input's size.
#include <cstdint>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/InternalCalls/MeshBindings.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Mesh.h"

namespace
{
constexpr size_t kOperationSize = 16;
constexpr uint16_t kMaxArrayLength = 255;
constexpr int kArrayKinds = 6;

TavixEngine::Mesh* g_Mesh = nullptr;

struct Operation
{
    uint8_t kind;
    uint8_t arrayKind;
    uint16_t length;
    int32_t channelOrSubmesh;
    int32_t count;
    uint8_t format;
    uint8_t dimension;
    uint8_t calculateBounds;
    uint8_t fill;
};
static_assert(sizeof(Operation) == kOperationSize, "one operation per 16 input bytes");

template <class T>
System::Array* FilledArray(uint16_t length, uint8_t fill)
{
    auto* array = System::ArrayOf<T>::New(length);
    if (length > 0)
        std::memset(static_cast<void*>(array->Data()), fill, sizeof(T) * length);
    return array;
}

System::Array* MakeArray(uint8_t kind, uint16_t length, uint8_t fill)
{
    switch (kind % kArrayKinds)
    {
    case 0: return FilledArray<TavixEngine::Vector2>(length, fill);
    case 1: return FilledArray<TavixEngine::Vector3>(length, fill);
    case 2: return FilledArray<TavixEngine::Vector4>(length, fill);
    case 3: return FilledArray<TavixEngine::Color>(length, fill);
    case 4: return FilledArray<TavixEngine::Color32>(length, fill);
    default: return FilledArray<int32_t>(length, fill);
    }
}

void ResetQuad()
{
    auto* vertices = System::ArrayOf<TavixEngine::Vector3>::New(4);
    vertices->Data()[1] = TavixEngine::Vector3(1, 0, 0);
    vertices->Data()[2] = TavixEngine::Vector3(1, 1, 0);
    vertices->Data()[3] = TavixEngine::Vector3(0, 1, 0);
    g_Mesh->Clear(false);
    g_Mesh->SetVertices(vertices);
    auto* triangles = System::ArrayOf<int32_t>::New(6);
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(triangles->Data(), indices, sizeof(indices));
    g_Mesh->SetAllTriangles(triangles);
}

void Run(const Operation& op)
{
    const uint16_t length = op.length % (kMaxArrayLength + 1);
    try
    {
        switch (op.kind % 5)
        {
        case 0:
            VortanCallInternal<Mesh_SetArrayForChannelImpl>(g_Mesh, op.channelOrSubmesh, op.format, op.dimension,
                                                            length == 0 && (op.fill & 1) ? nullptr : MakeArray(op.arrayKind, length, op.fill),
                                                            op.count);
            break;
        case 1:
            VortanCallInternal<Mesh_SetTrianglesImpl>(g_Mesh, op.channelOrSubmesh, MakeArray(op.arrayKind, length, op.fill), op.count,
                                                      op.calculateBounds != 0);
            break;
        case 2:
            VortanCallInternal<Mesh_GetAllocArrayFromChannelImpl>(g_Mesh, op.channelOrSubmesh, op.format, op.dimension);
            break;
        case 3:
        {
            auto* list = System::Collections::Generic::List<TavixEngine::Vector2>::New();
            for (uint16_t i = 0; i < length; ++i)
                list->Add(TavixEngine::Vector2(float(i), float(op.fill)));
            g_Mesh->SetUvList(op.channelOrSubmesh, list);
            break;
        }
        default:
            g_Mesh->set_subMeshCount(op.channelOrSubmesh % 8);
            g_Mesh->GetTriangles(op.count % 8);
            g_Mesh->GetIndices(op.count % 8);
            break;
        }
    }
    catch (const VortanManagedException&)
    {
        // Argument exceptions are the script layer's answer to a bad index.
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzStartEngineScripts();
    g_Mesh = VortanNew<TavixEngine::Mesh>();
    VortanApiGCHandleNew(g_Mesh, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetQuad();
    for (size_t offset = 0; offset + kOperationSize <= size; offset += kOperationSize)
    {
        Operation op;
        std::memcpy(&op, data + offset, kOperationSize);
        Run(op);
    }
    return 0;
}
