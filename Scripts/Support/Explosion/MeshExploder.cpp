/*
 * Breaks a mesh into separate two-sided triangles and spawns them as flying pieces. Start prepares
 * the geometry ahead of time through Prepare, which takes it from a static cache keyed by mesh or
 * has Computes build it; a skinned mesh is baked and prepared in Explode instead. Explode then
 * spawns either one object, whose pieces ExplodedMeshAnimator moves, or through ExplodeFragments
 * one physics object per triangle. Both ways share CreatePieceObject, and both rely on the same
 * layout of six vertices per triangle, front corners first. Spawned objects have scale 1, so the
 * exploder's own scale has to be worked into their vertices.
 */
#include "Scripts/Support/Explosion/MeshExploder.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"
#include "Scripts/Support/Fading/MaterialFader.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_ENUM_BEGIN(Support::ExplosionMode, Support::kImage, Support::kNamespace, "ExplosionMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(CombinedMesh);
    VORTAN_ENUM_VALUE(Fragments);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Support::MeshExplosionPreparation, Support::kImage, Support::kNamespace, "MeshExplosionPreparation",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(startMesh, kVortanFieldAttrPublic);
    VORTAN_FIELD(directions, kVortanFieldAttrPublic);
    // Middle of each triangle in the source mesh's space, in both modes.
    VORTAN_FIELD(centres, kVortanFieldAttrPublic);
    // Whole triangles summed over all submeshes; the per-piece arrays have this length.
    VORTAN_FIELD(triangleCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(fragmentMeshes, kVortanFieldAttrPublic);
    // Turns the up axis onto the triangle's normal, which undoes the flattening of the fragment
    // mesh. Null in combined mode.
    VORTAN_FIELD(fragmentRotations, kVortanFieldAttrPublic);
    // Tells ExplodeFragments which material a triangle belongs to. Null in combined mode, where
    // the start mesh keeps its own submeshes.
    VORTAN_FIELD(subMeshTriangleCounts, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::MeshExploder, Support::kImage, Support::kNamespace, "MeshExploder", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Mesh/Mesh Exploder");
    VORTAN_FIELD(mode, kVortanFieldAttrPublic);
    VORTAN_FIELD(speedLow, kVortanFieldAttrPublic);
    VORTAN_FIELD(speedHigh, kVortanFieldAttrPublic);
    VORTAN_FIELD(spinLow, kVortanFieldAttrPublic);
    VORTAN_FIELD(spinHigh, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeDelay, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(applyGravity, kVortanFieldAttrPublic);
    VORTAN_FIELD(fragmentColliderHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(directionFromNormals, kVortanFieldAttrPublic);
    VORTAN_FIELD(fromBoundsCentre, kVortanFieldAttrPublic);
    VORTAN_FIELD(shadowsWhileFading, kVortanFieldAttrPublic);
    VORTAN_FIELD(keepMaterialShaders, kVortanFieldAttrPublic);
    // Filled by Prepare at run time. It stays empty until a preparation succeeds, and Explode
    // tests for that.
    VORTAN_FIELD(preparation, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_STATIC_FIELD(preparationCache, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Explode, kVortanMethodAttrPublic);
    VORTAN_METHOD(BuildBackFaces, kVortanMethodAttrPublic);
    VORTAN_METHOD(CreatePieceObject, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using TavixEngine::Color;
using TavixEngine::GameObject;
using TavixEngine::Material;
using TavixEngine::Mesh;
using TavixEngine::Quaternion;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using System::ArrayOf;

// Shared by all exploders, so objects showing the same mesh pay for one preparation. The arrays
// and meshes in an entry are shared as well and must not be modified by an explosion.
System::Collections::Generic::Dictionary<Mesh*, Support::MeshExplosionPreparation>* Support::MeshExploder::preparationCache = nullptr;

namespace
{
// Corners 0-2 are the front face and 3-5 the back face, each already in its own winding.
constexpr int32_t kFragmentTriangles[Support::kVerticesPerPiece] = {0, 1, 2, 3, 4, 5};
constexpr float kFragmentDensity = 1.0f;

System::String* Text(const char* text)
{
    return System::String::New(text);
}

template <class T>
bool HasElements(ArrayOf<T>* values)
{
    return values != nullptr && values->Length() > 0;
}

// Null marks a channel the source lacks, whether its array was null or empty. Later code tests
// only the output array for null.
template <class T>
ArrayOf<T>* AllocatedLike(ArrayOf<T>* source, int64_t count)
{
    return HasElements(source) ? ArrayOf<T>::New(count) : nullptr;
}

Vector3 RotatedTangentDirection(const Quaternion& rotation, const Vector4& tangent)
{
    return rotation * Vector3(tangent.x, tangent.y, tangent.z);
}

// The source channels and the output arrays of one preparation.
struct PieceChannels
{
    ArrayOf<Vector3>* positions;
    ArrayOf<Vector3>* normals;
    ArrayOf<Vector4>* tangents;
    ArrayOf<Vector2>* uv0;
    ArrayOf<Vector2>* uv1;
    ArrayOf<Color>* colours;

    // Called on the source with the output as argument. Testing the output is enough, because an
    // output channel exists only where the source channel has elements. Positions, normals and
    // tangents are left out, since they may need rotating.
    void CopyCorner(PieceChannels& out, int32_t from, int32_t to)
    {
        if (out.uv0 != nullptr)
            (*out.uv0)[to] = (*uv0)[from];
        if (out.uv1 != nullptr)
            (*out.uv1)[to] = (*uv1)[from];
        if (out.colours != nullptr)
            (*out.colours)[to] = (*colours)[from];
    }
    void WriteTo(Mesh* mesh)
    {
        // Positions go first, so the mesh has its vertex count before the channels sized to match
        // it arrive.
        mesh->SetVertices(positions);
        if (normals != nullptr)
            mesh->SetNormals(normals);
        if (tangents != nullptr)
            mesh->SetTangents(tangents);
        if (uv0 != nullptr)
            mesh->SetUv0(uv0);
        if (uv1 != nullptr)
            mesh->SetUv1(uv1);
        if (colours != nullptr)
            mesh->SetColors(colours);
    }
};

// The direction of a piece: its normals' average when asked and present, else away from the origin.
Vector3 PieceDirection(const PieceChannels& out, int32_t first, Vector3 centre, Vector3 origin, bool fromNormals)
{
    // A mesh without normals falls through to the direction from the origin even when normals were
    // asked for.
    if (fromNormals && out.normals != nullptr)
        return Vector3::Normalize(((*out.normals)[first] + (*out.normals)[first + 1] + (*out.normals)[first + 2]) / 3.0f);
    // A centre of (3, 0, 4) with the origin at zero gives (0.6, 0, 0.8).
    return Vector3::Normalize(centre - origin);
}
} // namespace

System::Collections::Generic::Dictionary<Mesh*, Support::MeshExplosionPreparation>* Support::MeshExploder::PreparationCache()
{
    if (preparationCache == nullptr)
        preparationCache = System::Collections::Generic::Dictionary<Mesh*, MeshExplosionPreparation>::New(kCacheCapacity);
    return preparationCache;
}

void Support::MeshExploder::Start()
{
    auto* filter = get_gameObject()->GetComponentOfType<TavixEngine::MeshFilter>();
    if (!TavixEngine::Object::IsAlive(filter))
    {
        // A skinned mesh is baked when it explodes.
        if (!TavixEngine::Object::IsAlive(get_gameObject()->GetComponentOfType<TavixEngine::SkinnedMeshRenderer>()))
            TavixEngine::Debug::LogError(Text((GetType()->get_Name()->ToUtf8() + kMissingMeshComponentText).c_str()));
        return;
    }
    // The shared mesh is the cache key, so it has to be the same object for all users of that
    // mesh.
    Mesh* mesh = filter->get_sharedMesh();
    if (!TavixEngine::Object::IsAlive(mesh))
    {
        TavixEngine::Debug::LogError(Text(kEmptyFilterText));
        return;
    }
    Prepare(mesh, true);
}

// Sets the preparation field on success and leaves it as it was on failure. store says whether the
// result goes into the cache.
void Support::MeshExploder::Prepare(Mesh* mesh, bool store)
{
    if (!VortanNotNull(mesh)->get_isReadable())
    {
        TavixEngine::Debug::LogError(Text(kUnreadableMeshText));
        return;
    }
    MeshExplosionPreparation cached{};
    if (PreparationCache()->TryGetValue(mesh, cached))
    {
        // An entry built for the other mode does not count, nor does one whose start mesh has been
        // destroyed. Both are computed anew, and the new result replaces the entry; exploders that
        // already took the old one keep it in their own field.
        const bool holdsThisMode = IsFragmentMode() ? cached.fragmentMeshes != nullptr : TavixEngine::Object::IsAlive(cached.startMesh);
        if (holdsThisMode)
        {
            preparation = cached;
            return;
        }
    }
    // The shader check runs only after a fresh computation, so a cache hit does not repeat its
    // warnings.
    if (Computes(mesh, store))
        WarnAboutFadeShaders();
}

// Counts the triangles first, to size the arrays and to refuse a mesh that is too large before
// building anything. Then it splits each triangle into its own six vertices, so that no two pieces
// share one. Returns false, with the preparation untouched, when the limit is reached.
bool Support::MeshExploder::Computes(Mesh* mesh, bool store)
{
    const bool fragments = IsFragmentMode();
    PieceChannels source{mesh->GetVertices(), mesh->GetNormals(), mesh->GetTangents(), mesh->GetUv0(), mesh->GetUv1(), mesh->GetColors()};
    const int32_t subMeshCount = mesh->get_subMeshCount();
    auto* indexLists = ArrayOf<ArrayOf<int32_t>*>::New(subMeshCount);
    auto* subMeshCounts = ArrayOf<int32_t>::New(subMeshCount);
    int64_t triangles = 0;
    for (int32_t s = 0; s < subMeshCount; ++s)
    {
        (*indexLists)[s] = mesh->GetIndices(s);
        // A remainder of one or two indices is no triangle.
        (*subMeshCounts)[s] = static_cast<int32_t>(VortanNotNull((*indexLists)[s])->Length() / kCornersPerTriangle);
        // Summed in 64 bits, so the limit below is tested against the true total.
        triangles += (*subMeshCounts)[s];
    }
    // Vertices of the largest single mesh to be built. 1000 triangles need 6000 vertices in one
    // combined mesh, but only 6 in each fragment mesh.
    const int64_t outputVertices = fragments ? kVerticesPerPiece : kVerticesPerPiece * triangles;
    if (outputVertices >= kPreparedVertexLimit)
    {
        TavixEngine::Debug::LogError(Text((kTooManyTrianglesOpening + std::to_string(kCombinedTriangleLimit) + kTooManyTrianglesClosing).c_str()));
        return false;
    }
    const auto count = static_cast<int32_t>(triangles);

    // In fragment mode these arrays hold a single piece and are refilled for each triangle; in
    // combined mode they hold all pieces side by side.
    PieceChannels out{ArrayOf<Vector3>::New(outputVertices), AllocatedLike(source.normals, outputVertices),
                      AllocatedLike(source.tangents, outputVertices), AllocatedLike(source.uv0, outputVertices),
                      AllocatedLike(source.uv1, outputVertices), AllocatedLike(source.colours, outputVertices)};
    auto* centres = ArrayOf<Vector3>::New(count);
    auto* directions = ArrayOf<Vector3>::New(count);
    ArrayOf<Mesh*>* fragmentMeshes = fragments ? ArrayOf<Mesh*>::New(count) : nullptr;
    ArrayOf<Quaternion>* fragmentRotations = fragments ? ArrayOf<Quaternion>::New(count) : nullptr;
    auto* fragmentTriangles = ArrayOf<int32_t>::New(kVerticesPerPiece);
    for (int32_t i = 0; i < kVerticesPerPiece; ++i)
        (*fragmentTriangles)[i] = kFragmentTriangles[i];

    // Number of the triangle over the whole mesh. It runs on across submeshes, while the inner
    // loop's counter restarts with each.
    int32_t t = 0;
    for (int32_t s = 0; s < subMeshCount; ++s)
    {
        ArrayOf<int32_t>* indices = (*indexLists)[s];
        for (int32_t triangle = 0; triangle < (*subMeshCounts)[s]; ++triangle, ++t)
        {
            int32_t corners[kCornersPerTriangle];
            Vector3 points[kCornersPerTriangle];
            for (int32_t k = 0; k < kCornersPerTriangle; ++k)
            {
                // Triangle 2 of a submesh reads entries 6, 7 and 8 of its index list.
                corners[k] = (*indices)[triangle * kCornersPerTriangle + k];
                points[k] = (*source.positions)[corners[k]];
            }
            // In combined mode triangle 2 starts at vertex 12: its front face is 12 to 14, its
            // back face 15 to 17.
            const int32_t first = fragments ? 0 : t * kVerticesPerPiece;
            // Identity and zero leave the combined mesh's positions as they are in the source.
            Quaternion toLocal = Quaternion::Identity();
            Vector3 middle = Vector3::Zero();
            // A fragment mesh is stored centred on its middle and lying flat, with its normal up;
            // the collider made in ExplodeFragments depends on that. Corners (0, 0, 0), (0, 0, 3)
            // and (3, 0, 0) have normal (0, 9, 0) and middle (1, 0, 1), and are stored as (-1, 0,
            // -1), (-1, 0, 2) and (2, 0, -1).
            if (fragments)
            {
                // A zero-area triangle has a zero normal: both rotations are then the identity.
                const Vector3 normal = Vector3::Cross(points[1] - points[0], points[2] - points[0]);
                (*fragmentRotations)[t] = Quaternion::FromToRotation(Vector3::Up(), normal);
                toLocal = Quaternion::FromToRotation(normal, Vector3::Up());
                middle = (points[0] + points[1] + points[2]) / 3.0f;
                (*centres)[t] = middle;
            }
            for (int32_t k = 0; k < kCornersPerTriangle; ++k)
            {
                (*out.positions)[first + k] = toLocal * (points[k] - middle);
                if (out.normals != nullptr)
                    (*out.normals)[first + k] = toLocal * (*source.normals)[corners[k]];
                if (out.tangents != nullptr)
                    (*out.tangents)[first + k] = Vector4(RotatedTangentDirection(toLocal, (*source.tangents)[corners[k]]));
                source.CopyCorner(out, corners[k], first + k);
                // The back face takes the corners in reverse, so vertex 3 gets the UVs and colour
                // of corner 2. This must match the order BuildBackFaces uses for positions, or the
                // texture would be mirrored against the shape.
                source.CopyCorner(out, corners[kCornersPerTriangle - 1 - k], first + kCornersPerTriangle + k);
            }
            if (fragments)
            {
                // Nothing rewrites a fragment's mesh each frame, so its back face has to be
                // complete now.
                BuildBackFaces(out.positions, out.normals, out.tangents, 1);
                (*directions)[t] = PieceDirection(out, 0, middle, Vector3::Zero(), directionFromNormals);
                auto* piece = VortanNew<Mesh>();
                out.WriteTo(piece);
                piece->SetTriangles(fragmentTriangles, 0);
                (*fragmentMeshes)[t] = piece;
            }
        }
    }

    Mesh* startMesh = nullptr;
    if (!fragments)
    {
        startMesh = VortanNew<Mesh>();
        startMesh->MarkDynamic();
        // Positions, normals and tangents of the back faces are not filled in yet.
        // ExplodedMeshAnimator does that in the Update call that ends its Setup, so the start mesh
        // is not meant to be shown by itself.
        out.WriteTo(startMesh);
        // Set before the index lists, which are assigned by submesh number. Keeping the submeshes
        // keeps each triangle on its original material.
        startMesh->set_subMeshCount(subMeshCount);
        // Vertices are not shared, so the lists simply count upwards. Submeshes of 2 and 1
        // triangles get 0 to 11 and 12 to 17.
        int32_t next = 0;
        for (int32_t s = 0; s < subMeshCount; ++s)
        {
            // Both faces of every whole triangle, numbered on from the previous submesh's list.
            const int32_t length = kVerticesPerPiece * (*subMeshCounts)[s];
            auto* list = ArrayOf<int32_t>::New(length);
            for (int32_t i = 0; i < length; ++i)
                (*list)[i] = next + i;
            next += length;
            startMesh->SetTriangles(list, s);
        }
        // Directions are worked out only now because the bounds are read from the finished mesh.
        // Without fromBoundsCentre the pieces fly away from the mesh's own origin.
        const Vector3 boundsCentre = fromBoundsCentre ? startMesh->get_bounds().m_Center : Vector3::Zero();
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t first = i * kVerticesPerPiece;
            const Vector3 centre = ((*out.positions)[first] + (*out.positions)[first + 1] + (*out.positions)[first + 2]) / 3.0f;
            (*centres)[i] = centre;
            (*directions)[i] = PieceDirection(out, first, centre, boundsCentre, directionFromNormals);
        }
    }

    preparation = MeshExplosionPreparation{startMesh, directions, centres, count, fragmentMeshes, fragmentRotations,
                                           fragments ? subMeshCounts : nullptr};
    // A baked mesh is a new object for each bake, so an entry for it would never be found again;
    // Explode therefore passes store as false.
    if (store)
        PreparationCache()->set_Item(mesh, preparation);
    return true;
}

// Only a hint at preparation time: it logs a warning per affected material slot and changes
// nothing.
void Support::MeshExploder::WarnAboutFadeShaders()
{
    // No shader is swapped when there is no fade or when the materials keep their own, so there is
    // nothing to check.
    if (fadeDuration == 0.0f || keepMaterialShaders)
        return;
    auto* renderer = get_gameObject()->GetComponentOfType<TavixEngine::Renderer>();
    if (!TavixEngine::Object::IsAlive(renderer))
        return;
    for (Material* material : *VortanNotNull(renderer->get_sharedMaterials()))
    {
        if (!TavixEngine::Object::IsAlive(material))
            continue;
        TavixEngine::Shader* shader = material->get_shader();
        TavixEngine::Shader* fadeShader = MaterialFader::FindFadeShader(shader);
        // The alive test comes first, so the name is read only from an existing shader. The view
        // refers to a temporary string that lives until the end of this statement and must not be
        // kept longer.
        const bool fades = TavixEngine::Object::IsAlive(fadeShader) &&
                           std::string_view(VortanNotNull(fadeShader->get_name())->ToUtf8()).starts_with(kFadeShaderPrefix);
        if (!fades)
            TavixEngine::Debug::LogWarning(
                Text((kNoFadeShaderOpening + VortanNotNull(shader->get_name())->ToUtf8() + kNoFadeShaderClosing).c_str()));
    }
}

// Rewrites vertices 3 to 5 of each piece from vertices 0 to 2, in place. Normals and tangents may
// be null and are then skipped. It serves both the fragment meshes here and the animator's
// per-frame update.
void Support::MeshExploder::BuildBackFaces(ArrayOf<Vector3>* vertices, ArrayOf<Vector3>* normals, ArrayOf<Vector4>* tangents,
                                           int32_t triangleCount)
{
    // Checked once up front: an array too short raises before anything is written.
    const int64_t needed = static_cast<int64_t>(triangleCount) * kVerticesPerPiece;
    if (triangleCount > 0 && (VortanNotNull(vertices)->Length() < needed || (normals != nullptr && normals->Length() < needed) ||
                              (tangents != nullptr && tangents->Length() < needed)))
        VortanRaiseIndexOutOfRange();
    // One pass per channel: back vertex l of a piece repeats front corner 2 - l.
    auto mirror = [triangleCount](auto* values, auto face) {
        for (int32_t t = 0; t < triangleCount; ++t)
        {
            auto* piece = values + static_cast<ptrdiff_t>(t) * kVerticesPerPiece;
            // Vertices 3, 4 and 5 repeat 2, 1 and 0. The reversed order gives the opposite
            // winding, so the piece is also visible from behind.
            for (int32_t l = 0; l < kCornersPerTriangle; ++l)
                piece[kCornersPerTriangle + l] = face(piece[kCornersPerTriangle - 1 - l]);
        }
    };
    // Returns before touching the arrays, so a count of zero accepts null vertices.
    if (triangleCount <= 0)
        return;
    mirror(vertices->Data(), [](Vector3 v) { return v; });
    // The back face looks the other way, so its normals are negated for lighting.
    if (normals != nullptr)
        mirror(normals->Data(), [](Vector3 n) { return -n; });
    if (tangents != nullptr)
        mirror(tangents->Data(), [](Vector4 t) { return Vector4(-t.x, -t.y, -t.z, -t.w); });
}

// Returns the spawned object in combined mode only. Null means either that fragments were spawned
// or that there was nothing to spawn. The exploder's own object is neither hidden nor destroyed
// here.
GameObject* Support::MeshExploder::Explode()
{
    // No preparation yet: either Start found a skinned mesh, which is baked now in its current
    // pose, or preparing failed earlier.
    if (!TavixEngine::Object::IsAlive(preparation.startMesh) && preparation.fragmentMeshes == nullptr)
    {
        auto* skinned = get_gameObject()->GetComponentOfType<TavixEngine::SkinnedMeshRenderer>();
        if (!TavixEngine::Object::IsAlive(skinned))
            return nullptr;
        if (!TavixEngine::Object::IsAlive(skinned->get_sharedMesh()))
        {
            TavixEngine::Debug::LogError(Text(kSkinnedMeshText));
            return nullptr;
        }
        auto* baked = VortanNew<Mesh>();
        skinned->BakeMesh(baked);
        Prepare(baked, false);
        // A bake that could not be prepared leaves nothing to spawn.
        if (!TavixEngine::Object::IsAlive(preparation.startMesh) && preparation.fragmentMeshes == nullptr)
            return nullptr;
    }
    // A preparation of the other mode (a mode changed after start-up) would have nothing this mode needs.
    if (IsFragmentMode() ? preparation.fragmentMeshes == nullptr : !TavixEngine::Object::IsAlive(preparation.startMesh))
        return nullptr;
    System::String* name = System::String::Concat(get_gameObject()->get_name(), Text(kPieceNameSuffix));
    if (IsFragmentMode())
    {
        ExplodeFragments(name);
        return nullptr;
    }
    GameObject* pieces = CreatePieceObject(name, true);
    // Setup has to follow at once, because the animator logs an error and disables itself if a
    // frame reaches it first. The scale is passed along since the new object has scale 1.
    pieces->AddComponentOfType<ExplodedMeshAnimator>()->Setup(preparation, applyGravity, speedLow, speedHigh, spinLow, spinHigh,
                                                              get_transform()->get_lossyScale());
    return pieces;
}

// Walks the triangles in the order Computes stored them, submesh by submesh, and keeps track of
// the current submesh to choose the material.
void Support::MeshExploder::ExplodeFragments(System::String* name)
{
    TavixEngine::Transform* own = get_transform();
    const Quaternion rotation = own->get_rotation();
    const Vector3 position = own->get_position();
    const Vector3 scale = own->get_lossyScale();
    const bool scaled = DiffersFromUnitScale(scale);
    // One array for the whole explosion, so the fragments of a submesh refer to the same material
    // object. It needs an entry for each submesh that has triangles.
    ArrayOf<Material*>* materials = VortanNotNull(get_gameObject()->GetComponentOfType<TavixEngine::Renderer>())->get_materials();
    ArrayOf<int32_t>* perSubMesh = VortanNotNull(preparation.subMeshTriangleCounts);

    int32_t subMesh = 0;
    // A mesh without submeshes has no triangles either, and the loop below does not run.
    int32_t leftInSubMesh = perSubMesh->Length() > 0 ? (*perSubMesh)[0] : 0;
    bool firstOfSubMesh = true;
    for (int32_t j = 0; j < preparation.triangleCount; ++j)
    {
        // A loop rather than a single step, to pass over submeshes without triangles. With counts
        // 2, 0, 1 the third triangle moves from submesh 0 past 1 to 2. The counts add up to
        // triangleCount, so the search ends within the array.
        while (leftInSubMesh == 0)
        {
            ++subMesh;
            leftInSubMesh = (*perSubMesh)[subMesh];
            firstOfSubMesh = true;
        }
        Material* material = (*materials)[subMesh];
        GameObject* fragment = CreatePieceObject(name, firstOfSubMesh);
        if (fadeDuration != 0.0f)
        {
            // One fader per submesh is enough, since its fragments share the material being faded.
            // The flag passed to CreatePieceObject was the same, so the fader exists here.
            if (firstOfSubMesh)
            {
                auto* only = ArrayOf<Material*>::New(1);
                (*only)[0] = material;
                fragment->GetComponentOfType<MaterialFader>()->materials = only;
            }
            else
            {
                // The other fragments only need to vanish when the fade is over: a delay of 2 and
                // a duration of 3 give 5.
                fragment->AddComponentOfType<TimedSelfDestroy>()->delay = fadeDelay + fadeDuration;
            }
        }
        // Replaces the full material list copied by CreatePieceObject, because a fragment mesh has
        // just one submesh.
        auto* shared = ArrayOf<Material*>::New(1);
        (*shared)[0] = material;
        auto* renderer = fragment->GetComponentOfType<TavixEngine::Renderer>();
        renderer->set_sharedMaterials(shared);

        const Quaternion faceRotation = (*preparation.fragmentRotations)[j];
        TavixEngine::Transform* placed = fragment->get_transform();
        // Scale, then rotation, then position, as the exploder's transform would place the point.
        // Centre (1, 0, 0) with scale 2, no rotation and position (5, 0, 0) ends at (7, 0, 0).
        placed->set_position(rotation * Vector3::Scale((*preparation.centres)[j], scale) + position);
        // The right-hand rotation applies first: it turns the flat fragment back to its place in
        // the mesh, then the object's rotation follows.
        placed->set_rotation(rotation * faceRotation);

        Mesh* mesh = (*preparation.fragmentMeshes)[j];
        // The prepared fragment meshes may be in the cache, so a scaled explosion must not write
        // to them.
        if (scaled)
        {
            // The object keeps scale 1, so the scale goes into a copy of the mesh, applied in mesh space.
            mesh = TavixEngine::Object::Instantiate(mesh);
            ArrayOf<Vector3>* normals = mesh->GetNormals();
            ArrayOf<Vector3>* vertices = mesh->GetVertices();
            // Vertices lie in the flattened space, but the scale belongs to the source mesh's
            // axes, so each is turned there, scaled and turned back. If faceRotation takes up to
            // +x, scale (1, 3, 1) turns (1, 0, 0) into (0, -1, 0), then (0, -3, 0), and back to
            // (3, 0, 0).
            const Quaternion undo = Quaternion::Inverse(faceRotation);
            for (Vector3& vertex : *vertices)
                vertex = undo * Vector3::Scale(faceRotation * vertex, scale);
            mesh->SetVertices(vertices);
            mesh->SetNormals(normals);
        }
        fragment->GetComponentOfType<TavixEngine::MeshFilter>()->set_sharedMesh(mesh);

        auto* body = fragment->AddComponentOfType<TavixEngine::Rigidbody>();
        const float spin = RandomBetween(spinLow, spinHigh);
        body->set_angularVelocity(Quaternion::AngleAxis(spin, TavixEngine::Random::get_onUnitSphere()).GetEulerDegrees());
        const float speed = RandomBetween(speedLow, speedHigh);
        body->set_velocity((*preparation.directions)[j] * speed);
        const Vector3 size = mesh->get_bounds().GetSize();
        // The fragment lies flat in x and z and has no thickness of its own, so the box gets its
        // height from the setting.
        fragment->AddComponentOfType<TavixEngine::BoxCollider>()->set_size(Vector3(size.x, fragmentColliderHeight, size.z));
        // Mass follows from density and collider volume, so the collider has to be attached first.
        body->SetDensity(kFragmentDensity);

        --leftInSubMesh;
        firstOfSubMesh = false;
    }
}

// Builds the object both modes start from, placed like the exploder but without a mesh, which the
// caller supplies. The exploder must have a renderer, as its settings are copied.
GameObject* Support::MeshExploder::CreatePieceObject(System::String* name, bool withFader)
{
    auto* piece = VortanNew<GameObject>(name);
    TavixEngine::Transform* own = get_transform();
    TavixEngine::Transform* placed = piece->get_transform();
    placed->set_position(own->get_position());
    placed->set_rotation(own->get_rotation());
    // Both callers put the scale into the vertices; a scale here would apply it twice.
    placed->set_localScale(Vector3::One());
    piece->AddComponentOfType<TavixEngine::MeshFilter>();
    auto* renderer = piece->AddComponentOfType<TavixEngine::MeshRenderer>();
    auto* source = VortanNotNull(get_gameObject()->GetComponentOfType<TavixEngine::Renderer>());
    renderer->set_castShadows(source->get_castShadows());
    renderer->set_receiveShadows(source->get_receiveShadows());
    renderer->set_sharedMaterials(source->get_sharedMaterials());
    renderer->set_useLightProbes(source->get_useLightProbes());
    // Without a fade the piece gets no fader and nothing that removes it, and the shadow switch
    // below does not apply.
    if (fadeDuration == 0.0f)
        return piece;
    // Fragments after the first of a submesh come without a fader; ExplodeFragments gives them a
    // timed removal.
    if (withFader)
    {
        auto* fader = piece->AddComponentOfType<MaterialFader>();
        fader->delay = fadeDelay;
        fader->duration = fadeDuration;
        fader->swapShaders = !keepMaterialShaders;
        piece->AddComponentOfType<DestroyOnFadeEnd>();
    }
    // Overrides the shadow settings copied from the source, so it has to come after them.
    if (!shadowsWhileFading)
    {
        renderer->set_castShadows(false);
        renderer->set_receiveShadows(false);
    }
    return piece;
}
