#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/Support/SupportScripts.h"

VORTAN_CLASS_BEGIN(Support::ExplodedMeshAnimator, Support::kImageName, Support::kNamespace, "ExplodedMeshAnimator",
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
    VORTAN_METHOD(Setup, kVortanMethodAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using TavixEngine::Quaternion;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using System::ArrayOf;

namespace
{
// The class's name as the runtime reports it.
std::string ClassName(VortanClass* klass)
{
    return VortanApiClassGetSystemType(klass)->get_Name()->ToUtf8();
}
} // namespace

void Support::ExplodedMeshAnimator::Setup(MeshExplosionPreparation prepared, bool gravity, float speedLow, float speedHigh,
                                          float spinLow, float spinHigh, Vector3 scale)
{
    preparation = prepared;
    const int32_t count = preparation.triangleCount;
    spinAxes = ArrayOf<Vector3>::New(count);
    speeds = ArrayOf<float>::New(count);
    spinSpeeds = ArrayOf<float>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        (*spinAxes)[i] = TavixEngine::Random::get_onUnitSphere();
        (*speeds)[i] = RandomBetween(speedLow, speedHigh);
        (*spinSpeeds)[i] = RandomBetween(spinLow, spinHigh);
    }
    applyGravity = gravity;
    elapsed = 0.0f;
    cachedTransform = get_transform();
    mesh = TavixEngine::Object::Instantiate(preparation.startMesh);
    VortanNotNull(get_gameObject()->GetComponentOfType<TavixEngine::MeshFilter>())->set_mesh(mesh);
    centres = ArrayOf<Vector3>::New(VortanNotNull(preparation.centres)->Length());
    for (int32_t i = 0; i < centres->Length(); ++i)
        (*centres)[i] = (*preparation.centres)[i];
    vertices = mesh->GetVertices();
    normals = mesh->GetNormals();
    tangents = mesh->GetTangents();
    if (DiffersFromUnitScale(scale))
    {
        for (Vector3& vertex : *vertices)
            vertex = Vector3::Scale(vertex, scale);
        for (Vector3& centre : *centres)
            centre = Vector3::Scale(centre, scale);
    }
    Update();
}

void Support::ExplodedMeshAnimator::Update()
{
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
    if (tangents != nullptr && tangents->Length() == 0)
        tangents = nullptr;
    if (normals != nullptr && normals->Length() == 0)
        normals = nullptr;
    const Vector3 fall = applyGravity ? cachedTransform->InverseTransformDirection(TavixEngine::Physics::get_gravity()) * elapsed
                                      : Vector3::Zero();
    const int32_t pieces = vertices->Length() > kVerticesPerPiece - 1 ? vertices->Length() / kVerticesPerPiece : 0;
    for (int32_t i = 0; i < pieces; ++i)
    {
        Vector3 move = (*preparation.directions)[i] * (dt * (*speeds)[i]);
        if (applyGravity)
            move = move + fall * dt;
        const Quaternion spin = Quaternion::AngleAxis(dt * (*spinSpeeds)[i], (*spinAxes)[i]);
        const Vector3 centre = (*centres)[i];
        const Vector3 moved = centre + move;
        const int32_t first = i * kVerticesPerPiece;
        for (int32_t k = first; k < first + kCornersPerTriangle; ++k)
        {
            (*vertices)[k] = spin * ((*vertices)[k] - centre) + moved;
            if (normals != nullptr)
                (*normals)[k] = spin * (*normals)[k];
            if (tangents != nullptr)
            {
                const Vector4 tangent = (*tangents)[k];
                (*tangents)[k] = Vector4(spin * Vector3(tangent.x, tangent.y, tangent.z));
            }
        }
        (*centres)[i] = moved;
    }
    MeshExploder::BuildBackFaces(vertices, normals, tangents, preparation.triangleCount);
    mesh->SetVertices(vertices);
    if (normals != nullptr)
        mesh->SetNormals(normals);
    if (tangents != nullptr)
        mesh->SetTangents(tangents);
    mesh->RecalculateBounds();
}
