/*
 * Rewrites the mesh's vertices on each update, working from a stored copy of the first positions
 * plus noise sampled at the current time. The start message has to run first, because it creates
 * the lattice that the update samples.
 */
#include "Scripts/Game/Staging/NoiseMeshDeformer.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"

using Game::NoiseMeshDeformer;
using namespace TavixEngine;

VORTAN_CLASS_BEGIN(Game::NoiseMeshDeformer, Game::kImage, Game::kNamespace, "NoiseMeshDeformer", kVortanTypeAttrPublic)
    VORTAN_FIELD(strength, kVortanFieldAttrPublic);
    VORTAN_FIELD(speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(recalculateNormals, kVortanFieldAttrPublic);
    VORTAN_FIELD(baseVertices, kVortanFieldAttrPrivate);
    VORTAN_FIELD(noise, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(MakeLattice, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void NoiseMeshDeformer::MakeLattice()
{
    noise = VortanNew<Support::PerlinLattice>();
}

// Adding the same time to the three coordinates moves the sample point diagonally through the
// noise. With base (1, 0, 0), amount 1 and a first noise value of 0.2, x becomes 1.2 and the y
// sample is taken at at + 1.2.
Vector3 NoiseMeshDeformer::Displace(Support::PerlinLattice* lattice, Vector3 base, float at, float amount)
{
    const float x = base.x + lattice->Noise3D(at + base.x, at + base.y, at + base.z) * amount;
    const float y = base.y + lattice->Noise3D(at + x, at + base.y, at + base.z) * amount;
    const float z = base.z + lattice->Noise3D(at + x, at + y, at + base.z) * amount;
    return Vector3(x, y, z);
}

void NoiseMeshDeformer::Update()
{
    Mesh* mesh = Checked(ComponentOf<MeshFilter>(this)->get_mesh());
    // Taken once only: reading the vertices again would feed displaced positions back in and let
    // the shape drift.
    if (baseVertices == nullptr)
        baseVertices = mesh->GetVertices();
    const int32_t count = Checked(baseVertices)->Length();
    auto* out = System::ArrayOf<Vector3>::New(count);
    // The time is one value within a frame, so the three axes share it.
    const float at = Time::get_time() * speed + kNoiseOffset;
    Support::PerlinLattice* lattice = Checked(noise);
    for (int32_t i = 0; i < count; ++i)
        (*out)[i] = Displace(lattice, (*baseVertices)[i], at, strength);
    mesh->SetVertices(out);
    // Normals and bounds are derived from the vertices, so both steps must follow SetVertices.
    if (recalculateNormals)
        mesh->RecalculateNormals();
    mesh->RecalculateBounds();
}
