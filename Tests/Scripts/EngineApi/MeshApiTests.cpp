/*
 * Drives the script-side mesh class and checks the outcome both through its getters and on the
 * engine mesh behind it. A scope object builds a small quad, which the tests then rewrite, make
 * unreadable or feed with bad indices and counts. Refusals are observed through a log capture or
 * through the name of the raised exception, and the mesh is read again to show that nothing
 * changed. Some tests call the internal functions directly, to pass arguments that the script
 * methods would not form themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Vortan/InternalCalls/MeshBindings.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"
#include "Scripts/EngineApi/Mesh.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;
using System::Collections::Generic::List;
using Channel = Api::Mesh::InternalShaderChannel;

namespace
{
::Mesh& NativeOf(Api::Mesh* mesh)
{
    // Two types are called Mesh: ::Mesh is the engine's and Api::Mesh the script's. The cast is
    // unchecked and the result is dereferenced, so the script object must still have its engine
    // mesh.
    return *static_cast<::Mesh*>(ScriptingObjectToNative(mesh));
}

// A script-made mesh: a quad of four vertices and two triangles, destroyed with the scope.
class ScriptMesh
{
public:
    ScriptMesh() : m_Mesh(VortanNew<Api::Mesh>())
    {
        // The name matters: the log messages and the name of the copied mesh are compared with
        // text that contains "Quad".
        NativeOf(m_Mesh).SetName("Quad");
        auto* vertices = System::ArrayOf<Api::Vector3>::New(4);
        vertices->Data()[0] = Api::Vector3(0, 0, 0);
        vertices->Data()[1] = Api::Vector3(1, 0, 0);
        vertices->Data()[2] = Api::Vector3(1, 2, 0);
        vertices->Data()[3] = Api::Vector3(0, 2, 0);
        // The vertices go in before the triangles, whose indices 0 to 3 refer to them.
        m_Mesh->SetVertices(vertices);
        auto* triangles = System::ArrayOf<int32_t>::New(6);
        // Both triangles share the diagonal from vertex 0 to vertex 2.
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i)
            triangles->Data()[i] = indices[i];
        m_Mesh->SetAllTriangles(triangles);
    }
    ~ScriptMesh()
    {
        // A test may already have destroyed the mesh, so it is destroyed here only if still alive.
        if (Api::Object::IsAlive(m_Mesh))
            Api::Object::DestroyImmediate(m_Mesh, false);
    }
    // A copy would hold the same mesh, and the first of the two to end would destroy it under the
    // other.
    ScriptMesh(const ScriptMesh&) = delete;
    ScriptMesh& operator=(const ScriptMesh&) = delete;
    Api::Mesh* operator->() const { return m_Mesh; }
    Api::Mesh* Get() const { return m_Mesh; }

private:
    Api::Mesh* m_Mesh;
};

// Copies a script array into a vector so that the tests can compare whole contents. A null array
// also becomes an empty vector, so tests that must tell the two apart call Length() on the array
// itself.
template <class T>
std::vector<T> Elements(System::ArrayOf<T>* array)
{
    return array != nullptr ? std::vector<T>(array->begin(), array->end()) : std::vector<T>{};
}
} // namespace

TEST(MeshApi, ChannelsTrianglesAndBoundsRoundTripThroughTheEngineMesh)
{
    // The capture starts before the mesh is built, so the zero counts below also cover the
    // building of the quad.
    LogCapture log;
    ScriptMesh mesh;
    EXPECT_TRUE(mesh->get_isReadable());
    EXPECT_EQ(NativeOf(mesh.Get()).GetVertexCount(), 4u);
    const std::vector<Api::Vector3> vertices = Elements(mesh->GetVertices());
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[2].y, 2.0f);
    // For a triangle list the two getters must agree.
    EXPECT_EQ(Elements(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(Elements(mesh->GetIndices(0)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));

    // A channel the mesh lacks reads as an empty array, silently.
    EXPECT_EQ(mesh->GetNormals()->Length(), 0);
    EXPECT_EQ(log.Count(), 0u);

    // The normals channel was empty a moment ago, so this call has to create it as well as fill
    // it.
    mesh->RecalculateNormals();
    const std::vector<Api::Vector3> normals = Elements(mesh->GetNormals());
    ASSERT_EQ(normals.size(), 4u);
    // The quad lies in the plane z = 0, so its normal runs along z. The sign is left open by
    // taking the absolute value.
    EXPECT_FLOAT_EQ(std::abs(normals[0].z), 1.0f);

    mesh->RecalculateBounds();
    const Api::Bounds bounds = mesh->get_bounds();
    // The quad spans 0 to 2 in y and 0 to 1 in x. The centre is therefore at y = 1, and the
    // extents are half sizes: 0.5 in x.
    EXPECT_FLOAT_EQ(bounds.GetCenter().y, 1.0f);
    EXPECT_FLOAT_EQ(bounds.GetExtents().x, 0.5f);

    // Packed colours go in and come out as four bytes; the float read converts them.
    auto* colors = List<Api::Color32>::New();
    // Blue differs per vertex (0, 10, 20, 30), so the check of element 3 would notice a wrong
    // stride or order.
    for (int i = 0; i < 4; ++i)
        colors->Add(Api::Color32(255, 0, uint8_t(i * 10), 255));
    mesh->SetColor32List(colors);
    const std::vector<Api::Color32> colors32 = Elements(mesh->GetColors32());
    ASSERT_EQ(colors32.size(), 4u);
    EXPECT_EQ(colors32[3].b, 30);
    const std::vector<Api::Color> floats = Elements(mesh->GetColors());
    ASSERT_EQ(floats.size(), 4u);
    EXPECT_FLOAT_EQ(floats[0].r, 1.0f);

    // A list longer in capacity than in count writes exactly count elements.
    auto* uvs = List<Api::Vector2>::New();
    for (int i = 0; i < 5; ++i)
        uvs->Add(Api::Vector2(float(i), 0));
    // Leaves four elements in storage for at least five. The next line confirms that gap, without
    // which the write would prove nothing about count against capacity.
    uvs->RemoveAt(4);
    ASSERT_GT(uvs->get_Capacity(), uvs->get_Count());
    mesh->SetUvList(1, uvs);
    const std::vector<Api::Vector2> uv1 = Elements(mesh->GetUv1());
    ASSERT_EQ(uv1.size(), 4u);
    EXPECT_EQ(uv1[3].x, 3.0f);
    EXPECT_EQ(log.Count(), 0u);

    // Null clears the channel rather than throwing.
    mesh->SetUv1(nullptr);
    EXPECT_EQ(mesh->GetUv1()->Length(), 0);
    // The empty array alone could also come from a failed read, so the engine mesh is asked
    // whether the channel is gone.
    EXPECT_FALSE(NativeOf(mesh.Get()).HasChannel(int(Channel::TexCoord1)));
}

// The members not taken above, each onto its own channel with its element size.
TEST(MeshApi, EveryChannelMemberAndTriangleFormReachesItsPlace)
{
    LogCapture log;
    ScriptMesh mesh;
    auto* tangents = System::ArrayOf<Api::Vector4>::New(4);
    auto* uvs = System::ArrayOf<Api::Vector2>::New(4);
    auto* normals = List<Api::Vector3>::New();
    auto* tangentList = List<Api::Vector4>::New();
    for (int i = 0; i < 4; ++i)
    {
        // The array and the list hold different tangents, so reading back z = 1 after the list
        // write shows that it replaced the array's values.
        tangents->Data()[i] = Api::Vector4(1, 0, 0, -1);
        uvs->Data()[i] = Api::Vector2(0.25f * float(i), 1);
        normals->Add(Api::Vector3(0, 1, 0));
        tangentList->Add(Api::Vector4(0, 0, 1, 1));
    }
    mesh->SetTangents(tangents);
    EXPECT_EQ(Elements(mesh->GetTangents())[3].w, -1.0f);
    mesh->SetTangentList(tangentList);
    EXPECT_EQ(Elements(mesh->GetTangents())[0].z, 1.0f);
    mesh->SetUv0(uvs);
    EXPECT_EQ(Elements(mesh->GetUv0())[2].x, 0.5f);
    mesh->SetNormalList(normals);
    EXPECT_EQ(Elements(mesh->GetNormals())[1].y, 1.0f);
    auto* colors = System::ArrayOf<Api::Color>::New(4);
    colors->Data()[2] = Api::Color(0.5f, 0.25f, 1, 1);
    mesh->SetColors(colors);
    EXPECT_EQ(Elements(mesh->GetColors())[2].g, 0.25f);
    auto* positions = List<Api::Vector3>::New();
    for (int i = 0; i < 4; ++i)
        positions->Add(Api::Vector3(float(i), 0, 0));
    mesh->SetVertexList(positions);
    EXPECT_EQ(Elements(mesh->GetVertices())[3].x, 3.0f);
    EXPECT_EQ(log.Count(), 0u);

    // Triangles by array and by list into the second of two submeshes; the first keeps its own.
    mesh->set_subMeshCount(2);
    auto* first = List<int32_t>::New();
    for (int32_t index : {2, 1, 0})
        first->Add(index);
    mesh->SetTriangles(first, 1);
    EXPECT_EQ(Elements(mesh->GetTriangles(1)), (std::vector<int32_t>{2, 1, 0}));
    auto* second = System::ArrayOf<int32_t>::New(3);
    // These indices differ from the list's {2, 1, 0}, so the read below can't pass on what the
    // list form left behind.
    second->Data()[0] = 3;
    second->Data()[1] = 2;
    second->Data()[2] = 0;
    mesh->SetTriangles(second, 1, false);
    EXPECT_EQ(Elements(mesh->GetIndices(1)), (std::vector<int32_t>{3, 2, 0}));
    EXPECT_EQ(Elements(mesh->GetTriangles(0)), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(log.Count(), 0u);

    mesh->MarkDynamic();
    // Other change flags may be set too, so just this bit is tested.
    EXPECT_NE(NativeOf(mesh.Get()).GetChangeFlags() & ::Mesh::kDynamic, 0);
    // Null writes nothing rather than throwing: the engine refuses fewer vertices than the triangles use.
    EXPECT_EQ(RaisedBy([&] { mesh->SetVertices(nullptr); }), "nothing");
    EXPECT_EQ(NativeOf(mesh.Get()).GetVertexCount(), 4u);
    mesh->Clear();
    EXPECT_EQ(NativeOf(mesh.Get()).GetVertexCount(), 0u);
    // A cleared mesh keeps one empty submesh, so index 0 stays valid and reads as an empty array.
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(mesh->GetTriangles(0)->Length(), 0);
}

TEST(MeshApi, AnUnreadableMeshLogsEachAccessOnceAndChangesNothing)
{
    ScriptMesh mesh;
    // Reading is switched off after the constructor has filled the mesh, since writes are refused
    // from here on.
    NativeOf(mesh.Get()).SetIsReadable(false);
    LogCapture log;
    EXPECT_EQ(mesh->GetVertices()->Length(), 0);
    EXPECT_EQ(log.CountContaining("Not allowed to access vertices on mesh 'Quad'"), 1u);

    auto* uvs = System::ArrayOf<Api::Vector2>::New(4);
    mesh->SetUv1(uvs);
    // The message counts UV sets from one: the set written by SetUv1 is reported as "uv2", and the
    // first would have no number to match this text.
    EXPECT_EQ(log.CountContaining("Not allowed to access uv2 on mesh 'Quad'"), 1u);
    EXPECT_FALSE(NativeOf(mesh.Get()).HasChannel(int(Channel::TexCoord1)));

    // A refused getter returns an empty array and not null, so callers may use the result without
    // a check.
    EXPECT_EQ(mesh->GetTriangles(0)->Length(), 0);
    EXPECT_EQ(log.CountContaining("Not allowed to access triangles/indices on mesh 'Quad'"), 1u);

    mesh->RecalculateNormals();
    EXPECT_EQ(log.CountContaining("Not allowed to call RecalculateNormals() on mesh 'Quad'"), 1u);
    EXPECT_FALSE(NativeOf(mesh.Get()).HasChannel(int(Channel::Normal)));
    mesh->RecalculateBounds();
    EXPECT_EQ(log.CountContaining("Not allowed to call RecalculateBounds() on mesh 'Quad'"), 1u);
}

TEST(MeshApi, SubmeshChecksLogTheirVariantAndSetAllTrianglesMakesOneSubmesh)
{
    ScriptMesh mesh;
    LogCapture log;
    // With one submesh, -1 and 1 are the nearest invalid indices on either side. Each getter is
    // called for both, hence two messages of each kind.
    for (int32_t submesh : {-1, 1})
    {
        EXPECT_EQ(mesh->GetTriangles(submesh)->Length(), 0);
        EXPECT_EQ(mesh->GetIndices(submesh)->Length(), 0);
    }
    EXPECT_EQ(log.CountContaining("Failed getting triangles. Submesh index is out of bounds."), 2u);
    EXPECT_EQ(log.CountContaining("Failed getting indices. Submesh index is out of bounds."), 2u);

    log.Clear();
    mesh->set_subMeshCount(-1);
    EXPECT_EQ(log.CountContaining("subMeshCount can't be set to negative value"), 1u);
    // The refused value leaves the old count in place.
    EXPECT_EQ(mesh->get_subMeshCount(), 1);

    // Three submeshes are made first, so that the fall to one below is the work of
    // SetAllTriangles.
    mesh->set_subMeshCount(3);
    EXPECT_EQ(mesh->get_subMeshCount(), 3);
    auto* triangles = System::ArrayOf<int32_t>::New(3);
    triangles->Data()[0] = 3;
    triangles->Data()[1] = 2;
    triangles->Data()[2] = 1;
    mesh->SetAllTriangles(triangles);
    EXPECT_EQ(mesh->get_subMeshCount(), 1);
    EXPECT_EQ(Elements(mesh->GetTriangles(0)), (std::vector<int32_t>{3, 2, 1}));
}

TEST(MeshApi, ChannelAndUvIndicesOutsideTheirRangeRaiseOrLog)
{
    EXPECT_EQ(Api::Mesh::DefaultDimensionForChannel(Channel::Color), 4);
    EXPECT_EQ(Api::Mesh::DefaultDimensionForChannel(Channel::TexCoord3), 2);
    // -1 and 8 lie just outside the channel numbers. The cast is needed because no enumerator has
    // these values.
    EXPECT_EQ(RaisedBy([] { Api::Mesh::DefaultDimensionForChannel(static_cast<Channel>(8)); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedBy([] { Api::Mesh::DefaultDimensionForChannel(static_cast<Channel>(-1)); }), "System.ArgumentOutOfRangeException");
    // UV sets run from 0 to 3, so 4 and -1 raise and 3 maps to the last one.
    EXPECT_EQ(RaisedBy([] { Api::Mesh::GetUvChannel(4); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedBy([] { Api::Mesh::GetUvChannel(-1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(Api::Mesh::GetUvChannel(3), Channel::TexCoord3);

    ScriptMesh mesh;
    LogCapture log;
    // The same bad index that raises in GetUvChannel is only logged here, once.
    mesh->SetUvList(4, List<Api::Vector2>::New());
    EXPECT_EQ(log.Count(), 1u);
    // The internal call gets the number unfiltered and must answer false for a negative one.
    // Channel 0 is present on the quad.
    EXPECT_FALSE(VortanCallInternal<Mesh_HasChannel>(mesh.Get(), -1));
    EXPECT_TRUE(VortanCallInternal<Mesh_HasChannel>(mesh.Get(), 0));
}

// Counts come from script code: the engine must never read past the array it was given.
TEST(MeshApi, ACountTheArrayCannotServeIsRefusedWithNothingWritten)
{
    ScriptMesh mesh;
    auto* normals = System::ArrayOf<Api::Vector3>::New(4);
    auto* shortUvs = System::ArrayOf<Api::Vector2>::New(4); // 8 bytes each: too small for normals
    auto* triangles = System::ArrayOf<int32_t>::New(3);
    struct Case
    {
        const char* name;
        int32_t channel;
        int32_t dimension;
        System::Array* values;
        int32_t count;
    };
    // Each row breaks one rule. In the third, 4 elements of 8 bytes make 32 bytes, while 4 normals
    // of three floats need 48. In the fourth, 0x7fffffff * 12 doesn't fit in 32 bits, so a size
    // check done in that width could be passed by mistake.
    const Case cases[] = {
        {"negative", 1, 3, normals, -1},
        {"more than the array holds", 1, 3, normals, 5},
        {"elements smaller than the channel's", 1, 3, shortUvs, 4},
        {"huge", 1, 3, normals, 0x7fffffff},
        {"not a channel", 9, 3, normals, 4},
        {"no UV dimension", 3, 5, normals, 4},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each row ties the single message to that row.
        LogCapture log;
        VortanCallInternal<Mesh_SetArrayForChannelImpl>(mesh.Get(), c.channel, 0, c.dimension, c.values, c.count);
        EXPECT_EQ(log.Count(), 1u) << c.name;
        // The mask keeps the number within 0 to 7 for the query: 9 becomes 1, the channel that a
        // masked write would have hit.
        EXPECT_FALSE(NativeOf(mesh.Get()).HasChannel(c.channel & 7)) << c.name;
    }
    // The array holds three indices. -3 is a multiple of three but negative, 4 is one too many,
    // and 0x40000000 * 4 bytes is 2^32, which wraps to 0 in 32 bits.
    for (int32_t count : {-3, 4, 0x40000000})
    {
        LogCapture log;
        VortanCallInternal<Mesh_SetTrianglesImpl>(mesh.Get(), 0, triangles, count, true);
        EXPECT_EQ(log.Count(), 1u) << count;
        // Six indices are still there, so the quad's own triangles survived the refused write.
        EXPECT_EQ(Elements(mesh->GetTriangles(0)).size(), 6u) << count;
    }
}

TEST(MeshApi, MeshFilterHandsOutTheSharedMeshAndItsOwnCopy)
{
    ScriptGameObject go("Holder");
    ScriptMesh mesh;
    auto* filter = go->AddComponentOfType<Api::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->get_sharedMesh(), nullptr);
    filter->set_sharedMesh(mesh.Get());
    // The getter must return the very same script object, not a second wrapper for the same engine
    // mesh.
    EXPECT_EQ(filter->get_sharedMesh(), mesh.Get());

    // The first get_mesh copies the shared mesh and puts the copy in its place. Later calls return
    // that copy, and get_sharedMesh returns it too, so the filter no longer refers to the
    // original.
    Api::Mesh* own = filter->get_mesh();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, mesh.Get());
    EXPECT_EQ(std::string(NativeOf(own).GetName()), "Quad Instance");
    EXPECT_EQ(filter->get_mesh(), own) << "the copy is made once";
    EXPECT_EQ(filter->get_sharedMesh(), own);

    filter->set_sharedMesh(nullptr);
    EXPECT_EQ(filter->get_sharedMesh(), nullptr);
    // Internal calls with a null object must raise in script terms instead of reaching into the
    // engine.
    EXPECT_EQ(RaisedBy([] { VortanCallInternal<MeshFilter_get_mesh>(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([] { VortanCallInternal<Mesh_get_subMeshCount>(nullptr); }), "System.NullReferenceException");
}
