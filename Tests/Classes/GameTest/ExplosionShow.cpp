// The game test's explosion scene behaviour: at the explosion frame it explodes the two cubes' mesh
// exploders (and hides the cubes, the caller's part), then logs after every frame's updates what the
// explosions left: the combined pieces' vertex count and mesh bounds, the fragments' number and the
// lowest fragment's height.
#include <cstdint>
#include <string>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/Explosion/MeshExploder.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Start looks up the two cubes, Update explodes them once, and LateUpdate measures the result on
// each frame of a fixed window. The two explosions are followed differently: the combined one
// through the object that Explode returned, the fragmented one by searching the scene for objects
// with the fragments' name.
class ExplosionShow : public VortanBehaviour
{
    VORTAN_CLASS(ExplosionShow, VortanBehaviour)

public:
    static constexpr int32_t kExplosionFrame = 5;
    static constexpr int32_t kLastLoggedFrame = 80;

    void Start()
    {
        m_Combined = GameObject::Find(System::String::New("Combined Cube"));
        m_Fragmented = GameObject::Find(System::String::New("Fragment Cube"));
    }

    void Update()
    {
        if (Time::get_frameCount() != kExplosionFrame)
            return;
        // Only this result is kept, since LateUpdate reads its mesh. The second call's result is
        // dropped because its fragments are found by name.
        m_Pieces = m_Combined->GetComponentOfType<Support::MeshExploder>()->Explode();
        m_Fragmented->GetComponentOfType<Support::MeshExploder>()->Explode();
        m_Combined->SetActive(false);
        m_Fragmented->SetActive(false);
        Say("exploded at {0}", Time::get_frameCount());
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        // Both ends are included, so frames 5 to 80 give 76 lines. Update has already run on frame
        // 5, so the first line shows the new pieces.
        if (frame < kExplosionFrame || frame > kLastLoggedFrame)
            return;
        // Stays -1 when there is no living pieces object, which keeps that case apart from a mesh
        // with 0 vertices.
        int32_t vertices = -1;
        float extent = 0.0f;
        if (Object::IsAlive(m_Pieces))
        {
            Mesh* mesh = m_Pieces->GetComponentOfType<MeshFilter>()->get_sharedMesh();
            vertices = static_cast<int32_t>(mesh->GetVertices()->Length());
            // The length of the bounds' size vector, one number for the spread on all axes: a size
            // of 1 by 2 by 2 gives 3.
            extent = Vector3::Magnitude(mesh->get_bounds().GetSize());
        }
        // The whole name must match, so the first part has to stay equal to the name that Start
        // looks up.
        const std::string fragmentName = "Fragment Cube" + std::string(Support::kPieceNameSuffix);
        int32_t fragments = 0;
        float lowest = 0.0f;
        for (GameObject* object : *Object::FindObjectsOfType<GameObject>())
        {
            if (object->get_name()->ToUtf8() != fragmentName)
                continue;
            const float y = object->get_transform()->get_position().y;
            // The first fragment replaces the starting 0, which would otherwise win over heights
            // above it: 3, 2.5 and 4 give 2.5. This relies on the count being raised afterwards.
            // With no fragments the log shows 0 for both.
            lowest = fragments == 0 || y < lowest ? y : lowest;
            ++fragments;
        }
        Say("explosion {0}: combined {1} {2:R} fragments {3} {4:R}", frame, vertices, extent, fragments, lowest);
    }

private:
    GameObject* m_Combined = nullptr;
    GameObject* m_Fragmented = nullptr;
    GameObject* m_Pieces = nullptr;
};
} // namespace Game

// The references are filled in at run time, so they are marked as not serialized.
VORTAN_CLASS_BEGIN(Game::ExplosionShow, "GameTest.dll", "Game", "ExplosionShow", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Combined, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(m_Fragmented, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(m_Pieces, kVortanFieldAttrPrivate | kVortanFieldAttrNotSerialized);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
