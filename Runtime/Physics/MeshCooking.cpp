/*
 * Turns a Mesh into cooked collision data for the physics kit and reads such data back as kit
 * meshes. Extraction validates the mesh, joins its submeshes into one triangle list and welds the
 * positions; cooking transforms the result and writes a blob into a stream, which is then loaded
 * as a kit mesh or handed out as bytes. The cooking object is shared, so callers that change its
 * parameters do it under a scope that puts the old ones back. A failure travels up as false, null
 * or an emptied array.
 */
#include "Runtime/Physics/MeshCooking.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Objects/SceneHierarchyPath.h"
#include "Runtime/Meshes/VertexWelding.h"

namespace
{
// 16-bit indices name at most this many welded positions.
constexpr size_t kMaxCollisionVertices = 65535;
constexpr uint32_t kTargetPlatformBaked = 2;
constexpr float kConvexEdgeThreshold = 0.001f;

const char* TopologyName(int32_t topology)
{
    // The topology value is the index here, so the names must stay in the order of the primitive
    // constants, with kPrimitivePoints last. The bounds test keeps an unexpected stored value from
    // reading outside the table.
    static const char* const kNames[] = {"Triangles", "TriangleStrip", "Quads", "Lines", "LineStrip", "Points"};
    return topology >= 0 && topology <= kPrimitivePoints ? kNames[topology] : "Unknown type";
}

// Logs with the mesh's instance ID and its description appended, so the callers' messages need not
// name the mesh themselves.
void ExtractionError(const Mesh& mesh, const core::string& message)
{
    const core::string text = message + " " + GetMeshDescription(&mesh);
    LogMessage(text.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, mesh.GetInstanceID(), 0, 0);
}

// The cooking parameters as they were, put back however the cook ends.
class CookingParamsScope
{
public:
    // Takes its copy of the parameters at construction, so it must be created before the first
    // setParams call it is meant to undo. It holds a reference to the cooking object, which has to
    // outlive it.
    explicit CookingParamsScope(PhysicsKit::Cooking& cooking) : m_Cooking(cooking), m_Saved(cooking.getParams()) {}
    ~CookingParamsScope() { m_Cooking.setParams(m_Saved); }
    // Returned by value: the caller edits its copy and the saved set stays as it was for the
    // destructor.
    PhysicsKit::CookingParams Copy() const { return m_Saved; }

private:
    PhysicsKit::Cooking& m_Cooking;
    PhysicsKit::CookingParams m_Saved;
};
} // namespace

core::string GetMeshDescription(const Mesh* mesh)
{
    if (mesh == nullptr)
        return core::string();
    // Adds the separator just between two non-empty sides, so a mesh without an owner gets no
    // leading ", ".
    const auto join = [](const core::string& left, const char* separator, const core::string& right) {
        if (left.empty())
            return right;
        if (right.empty())
            return left;
        return left + separator + right;
    };
    // An owner ID of 0 means no owner; a lookup that yields null is treated the same way, and the
    // hierarchy part is left out.
    Object* owner = mesh->GetInstantiationOwner() != 0 ? InstanceIDToObject(mesh->GetInstantiationOwner()) : nullptr;
    const core::string hierarchy = owner != nullptr ? FormatSceneHierarchyPath(owner) : core::string();
    const core::string assetPath("Mesh asset path \"\"");
    const core::string name = Format("Mesh name \"%s\"", mesh->GetName());
    return join(join(hierarchy, ", ", assetPath), " ", name);
}

// The three outputs are filled step by step and may hold partial data after a failure, so use them
// only when the result is true.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap)
{
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    // Both tests must come before ExtractVertexArray, which needs vertex data in memory and a
    // position channel to read.
    if (mesh.GetVertexData().GetDataPtr() == nullptr || !mesh.HasChannel(static_cast<int>(VertexChannel::Position)))
    {
        ExtractionError(mesh, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.");
        return false;
    }
    positions.resize_uninitialized(vertexCount);
    mesh.ExtractVertexArray(positions.data());
    // Done before the weld, so that the index in the message is the one the mesh itself uses.
    for (uint32_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f& p = positions[i];
        if (!IsFinite(p))
        {
            ExtractionError(mesh, Format("Failed extracting collision mesh because vertex at index %i contains a non-finite value (%f, %f, %f).",
                                         static_cast<int>(i), p.x, p.y, p.z));
            return false;
        }
    }

    indices.clear();
    // A size in bytes, to match firstByte. A submesh at byte 12 with 6 indices ends at 12 + 6 * 2
    // = 24, which a 24-byte buffer just holds. The sum below is made in 64 bits so that large
    // stored values cannot wrap around and pass.
    const size_t indexBytes = mesh.GetIndexBuffer().size();
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(s);
        const uint16_t* source = mesh.GetSubMeshIndexPointer(s);
        if (source == nullptr)
        {
            ExtractionError(mesh, Format("Failed getting triangles. Submesh %u has no indices.", static_cast<unsigned>(s)));
            return false;
        }
        // The stored range must lie inside the index buffer.
        if (uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * sizeof(uint16_t) > indexBytes)
        {
            ExtractionError(mesh, Format("Failed to extract collision data: Submesh %u names %u indices past the end of the index buffer.",
                                         static_cast<unsigned>(s), subMesh.indexCount));
            return false;
        }
        const int count = static_cast<int>(subMesh.indexCount);
        if (subMesh.topology == kPrimitiveTriangles)
        {
            if (count % 3 != 0)
            {
                ExtractionError(mesh, Format("Failed to extract collision data: Submesh %u has %u triangle indices, which is not a multiple of 3.",
                                             static_cast<unsigned>(s), subMesh.indexCount));
                return false;
            }
            // Each submesh is appended behind the ones before it. A count of 0 passes the
            // multiple-of-3 test and adds nothing.
            const size_t at = indices.size();
            indices.resize_uninitialized(at + size_t(count));
            if (count > 0)
                std::memcpy(indices.data() + at, source, size_t(count) * sizeof(uint16_t));
        }
        else if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            // The count sizes the uninitialized space that StripToTriangleList then fills with
            // three indices per triangle, so the two functions must agree on which triangles of a
            // strip count.
            const int triangles = CountStripTriangles(source, count);
            const size_t at = indices.size();
            indices.resize_uninitialized(at + size_t(triangles) * 3);
            if (triangles > 0)
                StripToTriangleList(source, count, indices.data() + at);
        }
        else
        {
            core::string message = Format("Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".",
                                          static_cast<unsigned>(s), TopologyName(subMesh.topology), "TriangleStrip", "Triangles");
            if (subMesh.topology == kPrimitiveQuads)
                message += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
            ExtractionError(mesh, message);
            return false;
        }
    }
    // Checked before the weld, while the indices still name the mesh's own vertices and
    // vertexCount is their limit. The position reported is the one in the joined list, with strips
    // expanded, not the one in the mesh's index buffer.
    for (size_t i = 0; i < indices.size(); ++i)
    {
        if (indices[i] >= vertexCount)
        {
            ExtractionError(mesh, Format("Failed to extract collision data: triangle index %u is %u, not below the vertex count %u.",
                                         static_cast<unsigned>(i), static_cast<unsigned>(indices[i]), vertexCount));
            return false;
        }
    }

    WeldVertices(positions, indices, remap);
    // The remap has one entry for each original vertex, so any other size means that the weld
    // failed.
    if (remap.size() != vertexCount)
    {
        ExtractionError(mesh, "Failed to extract collision data: the vertices could not be welded.");
        return false;
    }
    // Tests the welded count, not vertexCount: 70000 vertices welded to 40000 positions pass here.
    if (positions.size() > kMaxCollisionVertices)
    {
        ExtractionError(mesh, Format("Failed to extract collision data: %u distinct vertex positions are more than the %u a collision mesh can hold.",
                                     static_cast<unsigned>(positions.size()), static_cast<unsigned>(kMaxCollisionVertices)));
        return false;
    }
    return true;
}

// Cooks with whatever parameters the cooking object holds at the time, so skin width and target
// platform must be set before the call.
bool CookMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType, PhysicsKit::OutputStream& stream)
{
    PhysicsKit::Cooking* cooking = PhysicsKit::GetCooking();
    if (cooking == nullptr)
        return false;
    dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc);
    dynamic_array<uint16_t> indices(MemoryLabel::TempAlloc);
    dynamic_array<uint16_t> remap(MemoryLabel::TempAlloc);
    if (!ExtractCollisionMeshData(mesh, positions, indices, remap))
        return false;
    // Applied after the weld, so a position shared by several vertices is multiplied once. With
    // transformType 0 the matrix is not read.
    if (transformType != 0)
    {
        for (Vector3f& p : positions)
            p = matrix.MultiplyVector3(p);
    }

    if (!convex)
    {
        PhysicsKit::TriangleMeshDesc desc;
        // The descriptor points into the temporary arrays, which must stay alive and unchanged
        // until the cook returns.
        desc.points = {static_cast<uint32_t>(positions.size()), sizeof(Vector3f), positions.data()};
        // Counts triangles rather than indices: 36 indices become 12 triangles with a stride of 6
        // bytes.
        desc.triangles = {static_cast<uint32_t>(indices.size() / 3), 3 * sizeof(uint16_t), indices.data()};
        // Mirroring along an odd number of axes reverses the winding of the triangles, which would
        // leave the surfaces facing inward without the flip.
        desc.flags = PhysicsKit::kMesh16BitIndices | ((transformType & kTransformOddNegativeScale) != 0 ? PhysicsKit::kMeshFlipNormals : 0u);
        desc.convexEdgeThreshold = kConvexEdgeThreshold;
        return cooking->cookTriangleMesh(desc, stream);
    }

    // The hull is computed from the points alone. The indices were still extracted and checked, so
    // a mesh with bad triangles fails here too.
    PhysicsKit::ConvexMeshDesc desc;
    desc.points = {static_cast<uint32_t>(positions.size()), sizeof(Vector3f), positions.data()};
    desc.flags = PhysicsKit::kConvexComputeHull | (inflate ? PhysicsKit::kConvexInflate : 0u);
    desc.vertexLimit = PhysicsKit::kConvexVertexLimit;
    const bool cooked = cooking->cookConvexMesh(desc, stream);
    // A failed hull is logged here; a failed triangle cook above just returns false.
    if (!cooked)
    {
        const core::string message = Format(
            "Failed to create Convex Mesh from source mesh \"%s\". Source mesh is likely have too many smooth surface regions. Please reduce the "
            "surface smoothness of the source mesh. Alternatively turn on Inflate Mesh and increase the Skin Width sufficiently for this mesh.",
            mesh.GetName());
        LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, mesh.GetInstanceID(), 0, 0);
    }
    return cooked;
}

PhysicsKit::BaseMesh* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth)
{
    PhysicsKit::Cooking* cooking = PhysicsKit::GetCooking();
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (cooking == nullptr || physics == nullptr)
        return nullptr;
    MemoryStream stream(nullptr, 0);
    // Lives until the function returns, so the shared parameters are restored on each path, after
    // the kit mesh has been made.
    CookingParamsScope saved(*cooking);
    PhysicsKit::CookingParams params = saved.Copy();
    params.skinWidth = skinWidth;
    cooking->setParams(params);
    if (!CookMesh(mesh, convex, inflate, matrix, transformType, stream))
        return nullptr;
    // The stream the cook has just written is now the input: the kit builds its mesh from the
    // blob.
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}

void CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out)
{
    PhysicsKit::Cooking* cooking = PhysicsKit::GetCooking();
    if (cooking == nullptr)
    {
        out.clear_dealloc();
        return;
    }
    CookingParamsScope saved(*cooking);
    PhysicsKit::CookingParams params = saved.Copy();
    // Skin width is not set here, so the bytes are cooked with the value the cooking object
    // already has.
    params.targetPlatform = platformFlag ? kTargetPlatformBaked : 0;
    cooking->setParams(params);
    MemoryStream stream(nullptr, 0);
    if (!CookMesh(mesh, convex, inflate, Matrix4x4f::identity, 0, stream))
    {
        out.clear_dealloc();
        return;
    }
    // Copies the blob out, since the stream's buffer goes away with the stream.
    out.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

PhysicsKit::BaseMesh* CreateKitMeshFromBytes(const uint8_t* bytes, uint32_t count, bool convex)
{
    PhysicsKit::Physics* physics = GetKitPhysics();
    if (physics == nullptr || bytes == nullptr || count == 0)
        return nullptr;
    // The stream only reads: the bytes are never written through it.
    MemoryStream stream(const_cast<uint8_t*>(bytes), count);
    // The flag alone picks the reader, so it must match the one the bytes were cooked with.
    if (convex)
        return physics->createConvexMesh(stream);
    return physics->createTriangleMesh(stream);
}
