/*
 * Collects the geometry of a UI mesh in parallel lists, one per vertex channel plus one of
 * triangle indices, and copies them into a mesh. The lists come from shared pools at construction
 * and go back in ReleaseStreams, after which the helper has no streams to work on. Between the
 * two, vertices and quads are appended, read or overwritten, and Clear empties the lists for
 * another round. Entry i of every vertex channel describes the same vertex, so each append has to
 * lengthen all six alike; WriteToMesh refuses channels whose lengths differ. The templates at the
 * top write several values at once yet leave a list's count, version and capacity as single Adds
 * would.
 */
#include "Scripts/UI/Core/VertexHelper.h"

#include <algorithm>
#include <type_traits>

#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(VertexHelper, UI::kImage, "TavixEngine.UI", "VertexHelper", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Positions, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Colors, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Uv0S, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Uv1S, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Normals, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Tangents, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Indices, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_DefaultNormal, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_STATIC_FIELD(s_DefaultTangent, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetVertexCount, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetIndexCount, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadVertex, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteVertex, kVortanMethodAttrPublic);
    VORTAN_METHOD(WriteToMesh, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReleaseStreams, kVortanMethodAttrPublic);
    // Three methods share this name, so the member pointer type selects which one each entry
    // registers.
    VORTAN_METHOD_OVERLOAD(AppendVertex, void (ThisClass::*)(Vector3, Color32, Vector2, Vector2, Vector3, Vector4), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(AppendVertex, void (ThisClass::*)(Vector3, Color32, Vector2), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(AppendVertex, void (ThisClass::*)(UIVertex), kVortanMethodAttrPublic);
    VORTAN_METHOD(AppendTriangle, kVortanMethodAttrPublic);
    VORTAN_METHOD(AppendQuad, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadVertexStream, kVortanMethodAttrPublic);
    VORTAN_METHOD(LoadTriangleList, kVortanMethodAttrPublic);
    VORTAN_METHOD(ExtractTriangleList, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// A null array adds nothing, which leaves the stream at its former length.
template <class T>
void AppendAll(System::Collections::Generic::List<T>* list, System::ArrayOf<T>* values)
{
    if (values == nullptr)
        return;
    for (T value : *values)
        list->Add(value);
}

// A stream emptied as Clear leaves it for every reader (count, version; readers stop at the count),
// without wiping the freed slots: they hold plain values, no references, and are rewritten by the
// next mesh, so a rebuild does not clear the whole stream first.
template <class T>
void Empty(System::Collections::Generic::List<T>* list)
{
    // Stops the build if a stream's element type is a pointer or needs more than a plain copy. A
    // struct that merely contains a pointer would still pass, so check that by hand before adding
    // a new stream type.
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    list->_size = 0;
    ++list->_version;
}

constexpr int32_t kQuadCorners = 4;
constexpr int32_t kQuadIndices = 6;

// Values appended as that many Adds leave the list (its growth, count and version), written at once
// when the list has room.
template <class T, int32_t N>
void AppendRun(System::Collections::Generic::List<T>* list, const T (&values)[N])
{
    // Without room for all N values the plain Adds run, so the list itself decides how to grow.
    // With capacity 8 and 4 values there is room for 4, so six indices take this path.
    if (list->get_Capacity() - list->_size < N)
    {
        for (const T& value : values)
            list->Add(value);
        return;
    }
    // The values land behind the current end, so the copy has to come before the count is raised.
    // The version rises by N because N separate Adds would each have raised it by one.
    std::copy(values, values + N, list->_items->Data() + list->_size);
    list->_size += N;
    list->_version += N;
}

// One stream's four corners, the field picked at compile time.
template <auto Field, class T>
void AppendCorners(System::Collections::Generic::List<T>* list, const UIVertex* corners)
{
    // Same split as in AppendRun: a list with capacity 4 takes its first quad directly, and the
    // second quad goes through Add.
    if (list->get_Capacity() - list->_size < kQuadCorners)
    {
        for (int32_t i = 0; i < kQuadCorners; ++i)
            list->Add(corners[i].*Field);
        return;
    }
    // Fetched only once the room is known, since growing a list can replace its array.
    T* data = list->_items->Data() + list->_size;
    data[0] = corners[0].*Field;
    data[1] = corners[1].*Field;
    data[2] = corners[2].*Field;
    data[3] = corners[3].*Field;
    list->_size += kQuadCorners;
    list->_version += kQuadCorners;
}
// Room for that many more values as one Add after another would leave the list: its capacity doubles
// from 4 until they fit. Values already there are kept.
template <class T>
T* GrowAsAdds(System::Collections::Generic::List<T>* list, int32_t extra)
{
    // Returns the first free slot but leaves the count alone: the caller fills exactly the extra
    // slots and then calls CountAppended, or the values stay invisible to readers. An empty list
    // asked for 12 goes 4, 8, 16; one with capacity 10 holding 9 and asked for 4 needs 13 and gets
    // 20. The pointer holds only until the list grows again.
    const int32_t needed = list->_size + extra;
    int32_t capacity = list->get_Capacity();
    while (capacity < needed)
        capacity = capacity == 0 ? 4 : capacity * 2;
    list->set_Capacity(capacity);
    return list->_items->Data() + list->_size;
}

// Second half of GrowAsAdds, called once the new slots are filled.
template <class T>
void CountAppended(System::Collections::Generic::List<T>* list, int32_t appended)
{
    list->_size += appended;
    list->_version += appended;
}

// One stream's field of every corner.
template <auto Field, class T>
void AppendField(System::Collections::Generic::List<T>* list, const UIVertex* corners, int32_t count)
{
    T* data = GrowAsAdds(list, count);
    for (int32_t i = 0; i < count; ++i)
        data[i] = corners[i].*Field;
    CountAppended(list, count);
}
} // namespace

// Takes seven lists from the pools, which makes the helper their holder until ReleaseStreams.
VertexHelper::VertexHelper()
    : m_Positions(UiListPool<Vector3>::Get()), m_Colors(UiListPool<Color32>::Get()), m_Uv0S(UiListPool<Vector2>::Get()),
      m_Uv1S(UiListPool<Vector2>::Get()), m_Normals(UiListPool<Vector3>::Get()), m_Tangents(UiListPool<Vector4>::Get()),
      m_Indices(UiListPool<int32_t>::Get())
{
}

// The delegated constructor runs first, so the lists exist before the mesh is copied into them. A
// channel the mesh returns as null stays empty here, and WriteToMesh then rejects the helper
// unless that channel is filled to match the positions. Only the indices of submesh 0 are taken.
VertexHelper::VertexHelper(Mesh* mesh) : VertexHelper()
{
    VortanNotNull(mesh);
    AppendAll(m_Positions, mesh->GetVertices());
    AppendAll(m_Colors, mesh->GetColors32());
    AppendAll(m_Uv0S, mesh->GetUv0());
    AppendAll(m_Uv1S, mesh->GetUv1());
    AppendAll(m_Normals, mesh->GetNormals());
    AppendAll(m_Tangents, mesh->GetTangents());
    AppendAll(m_Indices, mesh->GetIndices(0));
}

// Keeps the lists and their capacity, so the next mesh of similar size is built without growing
// them.
void VertexHelper::Clear()
{
    Empty(VortanNotNull(m_Positions));
    Empty(VortanNotNull(m_Colors));
    Empty(VortanNotNull(m_Uv0S));
    Empty(VortanNotNull(m_Uv1S));
    Empty(VortanNotNull(m_Normals));
    Empty(VortanNotNull(m_Tangents));
    Empty(VortanNotNull(m_Indices));
}

// Positions stand for every vertex channel; this is right only while the channels have equal
// lengths.
int32_t VertexHelper::GetVertexCount()
{
    return VortanNotNull(m_Positions)->get_Count();
}

int32_t VertexHelper::GetIndexCount()
{
    return VortanNotNull(m_Indices)->get_Count();
}

void VertexHelper::ReadVertex(UIVertex& vertex, int32_t index)
{
    vertex.position = VortanNotNull(m_Positions)->get_Item(index);
    vertex.color = VortanNotNull(m_Colors)->get_Item(index);
    vertex.uv0 = VortanNotNull(m_Uv0S)->get_Item(index);
    vertex.uv1 = VortanNotNull(m_Uv1S)->get_Item(index);
    vertex.normal = VortanNotNull(m_Normals)->get_Item(index);
    vertex.tangent = VortanNotNull(m_Tangents)->get_Item(index);
}

// Replaces an existing vertex in all six channels; it does not append, and the triangles that use
// the vertex stay as they are.
void VertexHelper::WriteVertex(UIVertex vertex, int32_t index)
{
    VortanNotNull(m_Positions)->set_Item(index, vertex.position);
    VortanNotNull(m_Colors)->set_Item(index, vertex.color);
    VortanNotNull(m_Uv0S)->set_Item(index, vertex.uv0);
    VortanNotNull(m_Uv1S)->set_Item(index, vertex.uv1);
    VortanNotNull(m_Normals)->set_Item(index, vertex.normal);
    VortanNotNull(m_Tangents)->set_Item(index, vertex.tangent);
}

// Compares the other five channels with the positions. Indices are left out because their number
// follows the triangles: one quad has 4 vertices but 6 indices.
bool VertexHelper::StreamsAgree()
{
    const int32_t count = GetVertexCount();
    return VortanNotNull(m_Colors)->get_Count() == count && VortanNotNull(m_Uv0S)->get_Count() == count &&
           VortanNotNull(m_Uv1S)->get_Count() == count && VortanNotNull(m_Normals)->get_Count() == count &&
           VortanNotNull(m_Tangents)->get_Count() == count;
}

void VertexHelper::WriteToMesh(Mesh* mesh)
{
    // The mesh is emptied before the checks, so when one of them throws, the caller is left with
    // an empty mesh and not the previous geometry. A count equal to kMaxVertexCount still passes.
    VortanNotNull(mesh)->Clear();
    if (GetVertexCount() > kMaxVertexCount)
        VortanThrow<System::ArgumentException>("Mesh can not have more than 65000 vertices");
    // Channels that disagree would reach the canvas's batches as a mesh the engine cannot draw.
    if (!StreamsAgree())
        VortanThrow<System::ArgumentException>("The vertex streams of the mesh have different lengths");
    // Vertex channels go in before the triangles that refer to them by index, and the bounds come
    // last because they depend on the positions.
    mesh->SetVertexList(m_Positions);
    mesh->SetColor32List(m_Colors);
    mesh->SetUvList(0, m_Uv0S);
    mesh->SetUvList(1, m_Uv1S);
    mesh->SetNormalList(m_Normals);
    mesh->SetTangentList(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    mesh->RecalculateBounds();
}

void VertexHelper::ReleaseStreams()
{
    UiListPool<Vector3>::Release(VortanNotNull(m_Positions));
    UiListPool<Color32>::Release(VortanNotNull(m_Colors));
    UiListPool<Vector2>::Release(VortanNotNull(m_Uv0S));
    UiListPool<Vector2>::Release(VortanNotNull(m_Uv1S));
    UiListPool<Vector3>::Release(VortanNotNull(m_Normals));
    UiListPool<Vector4>::Release(VortanNotNull(m_Tangents));
    UiListPool<int32_t>::Release(VortanNotNull(m_Indices));
    // A pool may lend a returned list to someone else, so the pointers are dropped to keep this
    // helper from writing into it. A second call would meet null in the checks above.
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = nullptr;
    m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}

// The other AppendVertex forms end here, and one value per channel keeps the lengths equal. No
// index is added, so a vertex is not drawn until a triangle names it.
void VertexHelper::AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    VortanNotNull(m_Positions)->Add(position);
    VortanNotNull(m_Colors)->Add(color);
    VortanNotNull(m_Uv0S)->Add(uv0);
    VortanNotNull(m_Uv1S)->Add(uv1);
    VortanNotNull(m_Normals)->Add(normal);
    VortanNotNull(m_Tangents)->Add(tangent);
}

void VertexHelper::AppendVertex(Vector3 position, Color32 color, Vector2 uv0)
{
    AppendVertex(position, color, uv0, Vector2(0.0f, 0.0f), s_DefaultNormal, s_DefaultTangent);
}

void VertexHelper::AppendVertex(UIVertex vertex)
{
    AppendVertex(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

// Indices count from the helper's first vertex and are stored unchecked.
void VertexHelper::AppendTriangle(int32_t i0, int32_t i1, int32_t i2)
{
    List<int32_t>* indices = VortanNotNull(m_Indices);
    indices->Add(i0);
    indices->Add(i1);
    indices->Add(i2);
}

void VertexHelper::AppendQuad(System::ArrayOf<UIVertex>* vertices)
{
    // Read before the corners are added, since it becomes the index of the first one. Only the
    // first four array entries are used.
    const int32_t start = GetVertexCount();
    // The streams are made and released together: all present, stream by stream is vertex by vertex.
    if (VortanNotNull(vertices)->Length() >= kQuadCorners && m_Colors != nullptr && m_Uv0S != nullptr &&
        m_Uv1S != nullptr && m_Normals != nullptr && m_Tangents != nullptr)
    {
        const UIVertex* corners = vertices->Data();
        AppendCorners<&UIVertex::position>(m_Positions, corners);
        AppendCorners<&UIVertex::color>(m_Colors, corners);
        AppendCorners<&UIVertex::uv0>(m_Uv0S, corners);
        AppendCorners<&UIVertex::uv1>(m_Uv1S, corners);
        AppendCorners<&UIVertex::normal>(m_Normals, corners);
        AppendCorners<&UIVertex::tangent>(m_Tangents, corners);
    }
    else
    {
        // Reached with fewer than four corners or a missing stream. Going one vertex at a time
        // means the values ahead of the bad one are already appended when it is met.
        for (int32_t i = 0; i < kQuadCorners; ++i)
            AppendVertex((*vertices)[i]);
    }
    // The two triangles AppendTriangle would add.
    const int32_t indices[kQuadIndices] = {start, start + 1, start + 2, start + 2, start + 3, start};
    // With 8 vertices already present this adds 8, 9, 10 and 10, 11, 8: the triangles share the
    // diagonal between corners 0 and 2.
    AppendRun(VortanNotNull(m_Indices), indices);
}

// Bulk form of AppendQuad for quads stored back to back: corners must hold four vertices for each
// quad, in the same corner order. Only positions are changed, through ScaledPosition; the other
// channels are copied as they are. Zero or fewer quads add nothing.
void VertexHelper::AppendQuadRun(const UIVertex* corners, int32_t quads, float scale, bool shift, Vector2 offset)
{
    if (quads <= 0)
        return;
    const int32_t count = quads * kQuadCorners;
    // Must be taken before the positions are counted in, because every index below is based on it.
    const int32_t start = GetVertexCount();
    Vector3* positions = GrowAsAdds(VortanNotNull(m_Positions), count);
    for (int32_t i = 0; i < count; ++i)
        positions[i] = ScaledPosition(corners[i].position, scale, shift, offset);
    CountAppended(m_Positions, count);
    AppendField<&UIVertex::color>(VortanNotNull(m_Colors), corners, count);
    AppendField<&UIVertex::uv0>(VortanNotNull(m_Uv0S), corners, count);
    AppendField<&UIVertex::uv1>(VortanNotNull(m_Uv1S), corners, count);
    AppendField<&UIVertex::normal>(VortanNotNull(m_Normals), corners, count);
    AppendField<&UIVertex::tangent>(VortanNotNull(m_Tangents), corners, count);
    // The two triangles of each quad, as AppendQuad adds them.
    int32_t* indices = GrowAsAdds(VortanNotNull(m_Indices), quads * kQuadIndices);
    for (int32_t q = 0; q < quads; ++q)
    {
        // With start 8, the second quad (q = 1) begins at vertex 12 and fills index slots 6 to 11
        // of the new run with 12, 13, 14, 14, 15, 12.
        const int32_t first = start + q * kQuadCorners;
        int32_t* quad = indices + q * kQuadIndices;
        quad[0] = first;
        quad[1] = first + 1;
        quad[2] = first + 2;
        quad[3] = first + 2;
        quad[4] = first + 3;
        quad[5] = first;
    }
    CountAppended(m_Indices, quads * kQuadIndices);
}

// Either list may be null and is then skipped. The indices are added without an offset, so when
// the helper already holds vertices they must already count from its first one.
void VertexHelper::LoadVertexStream(List<UIVertex>* vertices, List<int32_t>* indices)
{
    if (vertices != nullptr)
        CanvasRenderer::AddUIVertexStream(vertices, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    if (indices != nullptr)
    {
        for (int32_t index : *indices)
            VortanNotNull(m_Indices)->Add(index);
    }
}

void VertexHelper::LoadTriangleList(List<UIVertex>* vertices)
{
    if (vertices == nullptr)
        return;
    // The caller gives no indices, as the order of a triangle list already says which vertices
    // form a triangle; m_Indices is handed over with the vertex channels instead.
    CanvasRenderer::SplitUIVertexStreams(vertices, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices);
}

// The opposite direction to LoadTriangleList: the helper's channels and indices are the source and
// the caller's list is the destination. A null destination makes it do nothing.
void VertexHelper::ExtractTriangleList(List<UIVertex>* output)
{
    if (output == nullptr)
        return;
    CanvasRenderer::CreateUIVertexStream(output, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents, m_Indices);
}
