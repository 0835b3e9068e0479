#include "Scripts/Support/Meshes/HypercubeMesh.h"

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::HypercubeMesh, Support::kImage, Support::kNamespace, "HypercubeMesh", kVortanTypeAttrPublic)
    VORTAN_FIELD(meshFilter, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(mesh, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(baseCorners, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(corners, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(meshVertices, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(meshTriangles, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(meshUVs, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(planeOrder, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(planeAngles, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(paused, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDrawGizmos, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ResetCorners, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddAngle, kVortanMethodAttrPublic);
    VORTAN_METHOD(Rotate, kVortanMethodAttrPublic);
    VORTAN_METHOD(Project, kVortanMethodAttrPublic);
    VORTAN_METHOD(RotateInPlane, kVortanMethodAttrPublic);
    VORTAN_METHOD(BuildMesh, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddQuad, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using Support::HypercubeMesh;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;

namespace
{
constexpr int32_t kPlaneOrder[] = {3, 2, 4, 5, 0, 1};

struct PlaneStep
{
    int32_t plane;
    float degrees;
};
// Per frame, not per second, in this order.
constexpr PlaneStep kTurnSteps[] = {{0, 0.1f}, {1, 0.15f}, {2, 0.6f}, {4, 0.3f}, {3, 0.45f}, {5, 0.5f}};

// The square 12, 13, 15, 14 is left out.
constexpr int32_t kFaces[HypercubeMesh::kFaceCount][4] = {
    {0, 1, 5, 4},    {0, 2, 6, 4},     {0, 8, 12, 4},    {0, 2, 3, 1},     {0, 1, 9, 8},    {0, 2, 10, 8},
    {1, 3, 7, 5},    {1, 9, 13, 5},    {1, 3, 9, 11},    {2, 3, 7, 6},     {2, 3, 10, 11},  {2, 10, 14, 6},
    {3, 11, 15, 7},  {4, 12, 13, 5},   {4, 6, 14, 12},   {4, 6, 7, 5},     {5, 7, 15, 13},  {6, 7, 14, 15},
    {8, 10, 14, 12}, {8, 9, 13, 12},   {8, 9, 10, 11},   {9, 11, 15, 13},  {10, 11, 15, 14},
};

constexpr int32_t kXBit = 8;
constexpr int32_t kYBit = 4;
constexpr int32_t kZBit = 2;
constexpr int32_t kWBit = 1;
constexpr float kGizmoRadius = 0.1f;
constexpr TavixEngine::Color kGizmoYellow(1.0f, 0.92156863f, 0.015686275f, 1.0f);

Vector3 Dropped(Vector4 corner)
{
    return Vector3(corner.x, corner.y, corner.z);
}
} // namespace

Vector4 HypercubeMesh::BaseCorner(int32_t index)
{
    const auto sign = [index](int32_t bit) { return (index & bit) != 0 ? -1.0f : 1.0f; };
    return Vector4(sign(kXBit), sign(kYBit), sign(kZBit), sign(kWBit));
}

void HypercubeMesh::Start()
{
    planeOrder = List<int32_t>::New();
    for (int32_t plane : kPlaneOrder)
        planeOrder->Add(plane);
    planeAngles = Dictionary<int32_t, float>::New();
    for (int32_t plane = 0; plane < kPlaneCount; ++plane)
        planeAngles->set_Item(plane, 0.0f);
    meshFilter = get_gameObject()->GetComponentOfType<TavixEngine::MeshFilter>();
    mesh = VortanNotNull(meshFilter)->get_mesh();
    if (!TavixEngine::Object::IsAlive(mesh))
    {
        mesh = VortanNew<TavixEngine::Mesh>();
        meshFilter->set_mesh(mesh);
    }
    meshVertices = List<Vector3>::New();
    meshTriangles = List<int32_t>::New();
    meshUVs = List<Vector2>::New();
    baseCorners = List<Vector4>::New();
    for (int32_t i = 0; i < kCornerCount; ++i)
        baseCorners->Add(BaseCorner(i));
    ResetCorners();
}

void HypercubeMesh::Update()
{
    Turn();
}

void HypercubeMesh::LateUpdate()
{
    BuildMesh();
}

void HypercubeMesh::Turn()
{
    if (!paused)
    {
        for (const PlaneStep& step : kTurnSteps)
        {
            AddAngle(step.plane, step.degrees);
            Project();
        }
    }
    Project();
}

void HypercubeMesh::ResetCorners()
{
    corners = List<Vector4>::New();
    for (Vector4 corner : *VortanNotNull(baseCorners))
        corners->Add(corner);
}

void HypercubeMesh::AddAngle(int32_t plane, float degrees)
{
    // The table holds planes 0-5 only: another plane is the dictionary's missing key.
    planeAngles->set_Item(plane, VortanNotNull(planeAngles)->get_Item(plane) + degrees);
}

void HypercubeMesh::Rotate(int32_t plane, float degrees)
{
    AddAngle(plane, degrees);
    Project();
}

void HypercubeMesh::Project()
{
    ResetCorners();
    for (int32_t plane : *VortanNotNull(planeOrder))
    {
        const float radians = planeAngles->get_Item(plane) * TavixEngine::Quaternion::kDegreesToRadians;
        const float s = TavixEngine::Mathf::Sin(radians);
        const float c = TavixEngine::Mathf::Cos(radians);
        for (int32_t i = 0; i < corners->get_Count(); ++i)
            corners->set_Item(i, RotateInPlane(plane, corners->get_Item(i), s, c));
    }
}

Vector4 HypercubeMesh::RotateInPlane(int32_t plane, Vector4 p, float s, float c)
{
    switch (plane)
    {
    case 0:
        return Vector4(p.y * s + p.x * c, p.y * c - p.x * s, p.z, p.w);
    case 1:
        return Vector4(p.z * s + p.x * c, p.y, p.z * c - p.x * s, p.w);
    case 2:
        return Vector4(p.w * s + p.x * c, p.y, p.z, p.w * c - p.x * s);
    case 3:
        return Vector4(p.x, p.z * s + p.y * c, p.z * c - p.y * s, p.w);
    // Planes 4 and 5 turn the other way for the same angle.
    case 4:
        return Vector4(p.x, p.y * c - p.w * s, p.z, p.y * s + p.w * c);
    case 5:
        return Vector4(p.x, p.y, p.z * c - p.w * s, p.z * s + p.w * c);
    default:
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void HypercubeMesh::BuildMesh()
{
    VortanNotNull(mesh)->Clear(true);
    meshVertices->Clear();
    meshTriangles->Clear();
    meshUVs->Clear();
    for (const auto& face : kFaces)
    {
        AddQuad(Dropped(corners->get_Item(face[0])), Dropped(corners->get_Item(face[1])), Dropped(corners->get_Item(face[2])),
                Dropped(corners->get_Item(face[3])));
    }
}

void HypercubeMesh::AddQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    // Four triangles (a,c,b), (a,b,d), (b,c,d), (a,d,c): the quad covered twice, once each winding.
    for (const Vector3& vertex : {a, c, b, a, b, d, b, c, d, a, d, c})
        meshVertices->Add(vertex);
    mesh->SetVertexList(meshVertices);
    const int32_t first = meshTriangles->get_Count();
    for (int32_t i = 0; i < kVerticesPerQuad; ++i)
        meshTriangles->Add(first + i);
    mesh->SetTriangles(meshTriangles, 0);
    for (int32_t i = 0; i < kVerticesPerQuad / 3; ++i)
    {
        meshUVs->Add(Vector2(0.0f, 0.0f));
        meshUVs->Add(Vector2(1.0f, 0.0f));
        meshUVs->Add(Vector2(0.5f, 1.0f));
    }
    mesh->SetUvList(0, meshUVs);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}

void HypercubeMesh::OnDrawGizmos()
{
    if (corners == nullptr)
        return;
    TavixEngine::Gizmos::set_color(kGizmoYellow);
    for (Vector4 corner : *corners)
        TavixEngine::Gizmos::DrawSphere(Dropped(corner), kGizmoRadius);
}
