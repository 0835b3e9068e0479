#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/Physics2D.h"

namespace TavixEngine::UI
{
// The physics queries the UI's raycasters call, held once per process. A member is null when that
// kind of physics is not in the build; callers then find nothing.
class PhysicsQueryCache : public System::Object
{
    VORTAN_CLASS(PhysicsQueryCache, System::Object)

public:
    using FirstHit3DCall = bool (*)(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask);
    using RaycastAll3DCall = System::ArrayOf<RaycastHit>* (*)(Ray ray, float maxDistance, int32_t layerMask);
    using FirstHit2DCall = RaycastHit2D (*)(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    using RayIntersectionAll2DCall = System::ArrayOf<RaycastHit2D>* (*)(Ray ray, float maxDistance, int32_t layerMask);

    static PhysicsQueryCache* Instance();

    FirstHit3DCall FirstHit3D = nullptr;
    RaycastAll3DCall RaycastAll3D = nullptr;
    FirstHit2DCall FirstHit2D = nullptr;
    RayIntersectionAll2DCall RayIntersectionAll2D = nullptr;

private:
    static inline PhysicsQueryCache* s_Instance = nullptr; // static data: the collector scans it
};
} // namespace TavixEngine::UI
