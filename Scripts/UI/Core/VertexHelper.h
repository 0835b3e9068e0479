#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/UIVertex.h"

namespace TavixEngine::UI
{
// The UI drawables' mesh builder: one pooled list per vertex attribute and one of indices, so that the
// whole mesh goes to the engine mesh without conversion.
class VertexHelper : public System::Object
{
    VORTAN_CLASS(VertexHelper, System::Object)

public:
    template <class T>
    using List = System::Collections::Generic::List<T>;

    // Larger meshes are refused by WriteToMesh.
    static constexpr int32_t kMaxVertexCount = 64999;

    VertexHelper();
    explicit VertexHelper(Mesh* mesh);

    void Clear();
    int32_t GetVertexCount();
    int32_t GetIndexCount();
    void ReadVertex(UIVertex& vertex, int32_t index);
    void WriteVertex(UIVertex vertex, int32_t index);
    void WriteToMesh(Mesh* mesh);
    void ReleaseStreams();
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AppendVertex(Vector3 position, Color32 color, Vector2 uv0);
    void AppendVertex(UIVertex vertex);
    void AppendTriangle(int32_t i0, int32_t i1, int32_t i2);
    void AppendQuad(System::ArrayOf<UIVertex>* vertices);
    // A corner's position scaled, then moved by the offset's x and y when shift is set.
    static Vector3 ScaledPosition(Vector3 position, float scale, bool shift, Vector2 offset)
    {
        position.x *= scale;
        position.y *= scale;
        position.z *= scale;
        if (shift)
        {
            position.x += offset.x;
            position.y += offset.y;
        }
        return position;
    }
    // Appends quads of four corners each, positions scaled and then, when shift is set, moved by the
    // offset (x and y): the streams end as AppendQuad on each quad would leave them. Needs the streams.
    void AppendQuadRun(const UIVertex* corners, int32_t quads, float scale, bool shift, Vector2 offset);
    void LoadVertexStream(List<UIVertex>* vertices, List<int32_t>* indices);
    void LoadTriangleList(List<UIVertex>* vertices);
    void ExtractTriangleList(List<UIVertex>* output);

    static inline Vector3 s_DefaultNormal{0.0f, 0.0f, -1.0f};
    static inline Vector4 s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};

    List<Vector3>* m_Positions = nullptr;
    List<Color32>* m_Colors = nullptr;
    List<Vector2>* m_Uv0S = nullptr;
    List<Vector2>* m_Uv1S = nullptr;
    List<Vector3>* m_Normals = nullptr;
    List<Vector4>* m_Tangents = nullptr;
    List<int32_t>* m_Indices = nullptr;

private:
    // True when the six vertex streams agree on the vertex count.
    bool StreamsAgree();
};
} // namespace TavixEngine::UI
