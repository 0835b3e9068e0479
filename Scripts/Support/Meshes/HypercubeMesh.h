#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/EngineApi/Vector4.h"

namespace Support
{
// A four-dimensional cube turning in the six planes of 4D space, dropped to 3D and drawn as two-sided
// quads. Turning runs in the update, the mesh rebuild in the late update, so the rebuild sees this
// frame's corners.
class HypercubeMesh : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HypercubeMesh, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kCornerCount = 16;
    static constexpr int32_t kPlaneCount = 6;
    static constexpr int32_t kFaceCount = 23;
    static constexpr int32_t kVerticesPerQuad = 12;

    void Start();
    void Update();
    void LateUpdate();
    void OnDrawGizmos();

    void ResetCorners();
    void AddAngle(int32_t plane, float degrees);
    void Rotate(int32_t plane, float degrees);
    void Project();
    static TavixEngine::Vector4 RotateInPlane(int32_t plane, TavixEngine::Vector4 corner, float s, float c);
    // The turning step of one frame: the six increments, a projection after each and one at the end.
    void Turn();
    void BuildMesh();
    void AddQuad(TavixEngine::Vector3 a, TavixEngine::Vector3 b, TavixEngine::Vector3 c, TavixEngine::Vector3 d);

    // Corner i: a coordinate is -1 where its bit is set (x bit 3, y bit 2, z bit 1, w bit 0).
    static TavixEngine::Vector4 BaseCorner(int32_t index);

    TavixEngine::MeshFilter* meshFilter = nullptr;
    TavixEngine::Mesh* mesh = nullptr;
    System::Collections::Generic::List<TavixEngine::Vector4>* baseCorners = nullptr;
    System::Collections::Generic::List<TavixEngine::Vector4>* corners = nullptr;
    System::Collections::Generic::List<TavixEngine::Vector3>* meshVertices = nullptr;
    System::Collections::Generic::List<int32_t>* meshTriangles = nullptr;
    System::Collections::Generic::List<TavixEngine::Vector2>* meshUVs = nullptr;
    System::Collections::Generic::List<int32_t>* planeOrder = nullptr;
    System::Collections::Generic::Dictionary<int32_t, float>* planeAngles = nullptr;
    bool paused = false;
};
} // namespace Support
