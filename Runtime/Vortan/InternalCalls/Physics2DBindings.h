#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Ray.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.Physics2D": the 2D world's ray queries. Hit records hold the colliders' script objects.
VORTAN_DECLARE_INTERNAL_CALL(Physics2D_Internal_Raycast,
                             "TavixEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(TavixEngine.Vector2&,TavixEngine.Vector2&,"
                             "System.Single,System.Int32,System.Single,System.Single,TavixEngine.RaycastHit2D&)",
                             void(Vector2f& origin, Vector2f& direction, float distance, int32_t layerMask, float minDepth,
                                  float maxDepth, RaycastHit2D& hit))
VORTAN_DECLARE_INTERNAL_CALL(Physics2D_GetRayIntersectionAll,
                             "TavixEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(TavixEngine.Ray&,System.Single,"
                             "System.Int32)",
                             ScriptingArray*(Ray& ray, float distance, int32_t layerMask))
