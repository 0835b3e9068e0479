#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Color32.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/UIVertex.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/EngineApi/Vector4.h"

namespace TavixEngine
{
class Material;
class Mesh;
class Texture;

// One UI element's mesh, colour, materials and clipping, handed to the engine's canvas. The stream
// helpers split UI vertices into component lists and assemble them back; the engine refills the lists
// in place.
class CanvasRenderer : public Component
{
    VORTAN_CLASS(CanvasRenderer, Component)

public:
    template <class T>
    using List = System::Collections::Generic::List<T>;

    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Material* material, int32_t index);
    // At least one slot, slot 0 set, then the texture.
    void SetMaterialAndTexture(Material* material, Texture* texture);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    static void SplitUIVertexStreams(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors, List<Vector2>* uv0S,
                                     List<Vector2>* uv1S, List<Vector3>* normals, List<Vector4>* tangents, List<int32_t>* indices);
    static void AddUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors, List<Vector2>* uv0S,
                                  List<Vector2>* uv1S, List<Vector3>* normals, List<Vector4>* tangents);
    static void CreateUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors, List<Vector2>* uv0S,
                                     List<Vector2>* uv1S, List<Vector3>* normals, List<Vector4>* tangents, List<int32_t>* indices);
};
} // namespace TavixEngine
