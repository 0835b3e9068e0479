/*
 * Animates each piece of a combined explosion by rewriting mesh data on the CPU, six vertices to a
 * piece, in mesh space. Setup has to come before the first frame: it draws each piece's random
 * motion, copies the mesh and the centres, works the scale into them and runs Update once. Update
 * turns and moves the three front corners of each piece in place, lets
 * MeshExploder::BuildBackFaces derive the other three and hands the arrays to the mesh. The
 * vertex, normal, tangent and centre arrays therefore carry the motion from one frame to the next.
 */
#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"

#include <cstddef>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::ExplodedMeshAnimator, Support::kImage, Support::kNamespace, "ExplodedMeshAnimator",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(preparation, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(mesh, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(vertices, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(normals, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(tangents, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(spinAxes, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(speeds, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(spinSpeeds, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(centres, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(applyGravity, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(elapsed, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(cachedTransform, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(spinUnitAxes, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_METHOD(Setup, kVortanMethodAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using TavixEngine::Quaternion;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using System::ArrayOf;

namespace
{
// The script layer's index failure when an array holds fewer than count elements.
template <class T>
void RequireLength(System::ArrayOf<T>* values, int32_t count)
{
    // A count of zero skips the null check too, so an absent channel can be passed with count 0.
    if (count > 0 && VortanNotNull(values)->Length() < count)
        VortanRaiseIndexOutOfRange();
}

// The class's name as the runtime reports it.
std::string ClassName(VortanClass* klass)
{
    return VortanApiClassGetSystemType(klass)->get_Name()->ToUtf8();
}
} // namespace

// The preparation holds references, and its mesh and arrays may also sit in MeshExploder's cache
// for later explosions. Whatever Update changes is therefore copied here first.
void Support::ExplodedMeshAnimator::Setup(MeshExplosionPreparation prepared, bool gravity, float speedLow, float speedHigh,
                                          float spinLow, float spinHigh, Vector3 scale)
{
    preparation = prepared;
    const int32_t count = preparation.triangleCount;
    spinAxes = ArrayOf<Vector3>::New(count);
    speeds = ArrayOf<float>::New(count);
    spinSpeeds = ArrayOf<float>::New(count);
    spinUnitAxes = ArrayOf<Vector3>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Vector3 axis = TavixEngine::Random::get_onUnitSphere();
        (*spinAxes)[i] = axis;
        (*speeds)[i] = RandomBetween(speedLow, speedHigh);
        (*spinSpeeds)[i] = RandomBetween(spinLow, spinHigh);
        const float length = Vector3::Magnitude(axis);
        (*spinUnitAxes)[i] = length > kAngleAxisMinimumLength ? axis / length : Vector3::Zero();
    }
    applyGravity = gravity;
    elapsed = 0.0f;
    cachedTransform = get_transform();
    mesh = TavixEngine::Object::Instantiate(preparation.startMesh);
    VortanNotNull(get_gameObject()->GetComponentOfType<TavixEngine::MeshFilter>())->set_mesh(mesh);
    // Update moves these centres. Written into preparation.centres instead, the movement would
    // make the next explosion from the same preparation start with displaced centres.
    centres = ArrayOf<Vector3>::New(VortanNotNull(preparation.centres)->Length());
    for (int32_t i = 0; i < centres->Length(); ++i)
        (*centres)[i] = (*preparation.centres)[i];
    vertices = mesh->GetVertices();
    normals = mesh->GetNormals();
    tangents = mesh->GetTangents();
    // The piece object itself has scale 1, so the scale goes into the data. Vertices and centres
    // must be scaled together, or the pieces would spin about points outside their middles.
    if (DiffersFromUnitScale(scale))
    {
        for (Vector3& vertex : *vertices)
            vertex = Vector3::Scale(vertex, scale);
        for (Vector3& centre : *centres)
            centre = Vector3::Scale(centre, scale);
    }
    // The prepared mesh has no back-face positions yet; this first step fills them in.
    Update();
}

void Support::ExplodedMeshAnimator::Update()
{
    // Without Setup there are no vertices; disabling the component keeps the error from repeating
    // each frame.
    if (vertices == nullptr)
    {
        const std::string animator = ClassName(StaticClass());
        const std::string message = kEmptyListText + animator + kAnimatorMisuseFirst + ClassName(MeshExploder::StaticClass()) +
                                    kAnimatorMisuseSecond + animator + kAnimatorMisuseClosing;
        TavixEngine::Debug::LogError(System::String::New(message.c_str()));
        set_enabled(false);
        return;
    }
    const float dt = TavixEngine::Time::get_deltaTime();
    elapsed += dt;
    // An empty channel becomes null, so the code below needs just one test for a channel the mesh
    // lacks.
    if (tangents != nullptr && tangents->Length() == 0)
        tangents = nullptr;
    if (normals != nullptr && normals->Length() == 0)
        normals = nullptr;
    // Fall velocity so far, gravity times elapsed time. Gravity is a world direction while the
    // vertices are in mesh space, hence the inverse transform.
    const Vector3 fall = applyGravity ? cachedTransform->InverseTransformDirection(TavixEngine::Physics::get_gravity()) * elapsed
                                      : Vector3::Zero();
    // Whole pieces only: 13 vertices give 2 pieces, 5 give none.
    const int32_t pieces = vertices->Length() > kVerticesPerPiece - 1 ? vertices->Length() / kVerticesPerPiece : 0;
    // Every per-piece array is checked once, so the loop runs on plain pointers.
    RequireLength(preparation.directions, pieces);
    RequireLength(speeds, pieces);
    RequireLength(spinSpeeds, pieces);
    RequireLength(spinUnitAxes, pieces);
    RequireLength(centres, pieces);
    // Normals and tangents are indexed per vertex, so they must match the vertex count and not the
    // piece count.
    RequireLength(normals, normals != nullptr ? vertices->Length() : 0);
    RequireLength(tangents, tangents != nullptr ? vertices->Length() : 0);
    const Vector3* directions = preparation.directions->Data();
    const float* pieceSpeeds = speeds->Data();
    const float* pieceSpins = spinSpeeds->Data();
    const Vector3* axes = spinUnitAxes->Data();
    Vector3* pieceCentres = centres->Data();
    Vector3* positions = vertices->Data();
    Vector3* turnedNormals = normals != nullptr ? normals->Data() : nullptr;
    Vector4* turnedTangents = tangents != nullptr ? tangents->Data() : nullptr;
    const Vector3 fallStep = fall * dt;
    for (int32_t i = 0; i < pieces; ++i)
    {
        // With direction (0, 1, 0), speed 4 and dt 0.5 the piece moves 2 units up.
        Vector3 move = directions[i] * (dt * pieceSpeeds[i]);
        if (applyGravity)
            move = move + fallStep;
        // The axis-angle rotation about spinAxes[i], its division by the length done in Setup.
        const Vector3 unit = axes[i];
        const Quaternion spin = unit.x == 0.0f && unit.y == 0.0f && unit.z == 0.0f
                                    ? Quaternion::Identity()
                                    : Quaternion::FromEngine(UnitAxisAngleToQuaternion(dt * pieceSpins[i], unit.ToEngine()));
        const Vector3 centre = pieceCentres[i];
        const Vector3 moved = centre + move;
        Vector3* corner = positions + static_cast<ptrdiff_t>(i) * kVerticesPerPiece;
        // Rotation works on the offset from the old centre, then the new centre is added. With
        // centre (1, 0, 0), move (0, 1, 0) and a quarter turn about z, corner (2, 0, 0) has offset
        // (1, 0, 0), which turns to (0, 1, 0) and lands at (1, 2, 0).
        for (int32_t k = 0; k < kCornersPerTriangle; ++k)
            corner[k] = spin * (corner[k] - centre) + moved;
        if (turnedNormals != nullptr)
        {
            Vector3* normal = turnedNormals + static_cast<ptrdiff_t>(i) * kVerticesPerPiece;
            // Normals are directions: they turn with the piece but do not move with it.
            for (int32_t k = 0; k < kCornersPerTriangle; ++k)
                normal[k] = spin * normal[k];
        }
        if (turnedTangents != nullptr)
        {
            Vector4* tangent = turnedTangents + static_cast<ptrdiff_t>(i) * kVerticesPerPiece;
            for (int32_t k = 0; k < kCornersPerTriangle; ++k)
                tangent[k] = Vector4(spin * Vector3(tangent[k].x, tangent[k].y, tangent[k].z));
        }
        // Stored after the corners are done, so the next frame measures its offsets from where the
        // piece now is.
        pieceCentres[i] = moved;
    }
    // Needs the front corners of this frame, so it follows the loop and precedes the upload.
    MeshExploder::BuildBackFaces(vertices, normals, tangents, preparation.triangleCount);
    mesh->SetVertices(vertices);
    if (normals != nullptr)
        mesh->SetNormals(normals);
    if (tangents != nullptr)
        mesh->SetTangents(tangents);
    // The pieces spread beyond the old bounds each frame, and culling by stale bounds could hide
    // them.
    mesh->RecalculateBounds();
}
