#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ComputeBuffer.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/Texture.h"

// Drawing outside the renderers: Graphics (blits, meshes and textures drawn now, render and
// random-write targets), GL (immediate primitives, matrices, clears) and Gizmos (nothing in the
// player). The script layer fixes the overload defaults and the argument checks; the rest is the
// engine's.
namespace TavixEngine
{
class Camera;
class Material;
class Mesh;

enum class MeshTopology : int32_t
{
    Triangles = 0,
    Quads = 2,
    Lines = 3,
    LineStrip = 4,
    Points = 5,
};

enum class CubemapFace : int32_t
{
    Unknown = -1,
    PositiveX = 0,
    NegativeX = 1,
    PositiveY = 2,
    NegativeY = 3,
    PositiveZ = 4,
    NegativeZ = 5,
};
} // namespace TavixEngine

VORTAN_DECLARE_ENUM(TavixEngine::MeshTopology)
VORTAN_DECLARE_ENUM(TavixEngine::CubemapFace)

namespace TavixEngine
{
// One textured quad of the immediate-mode GUI, read by the engine field by field. Never marshalled by
// value: it holds references.
struct InternalDrawTextureArguments
{
    VORTAN_STRUCT(InternalDrawTextureArguments)

    Rect screenRectangle;
    Texture* texture;
    Rect sourceRectangle;
    int32_t borderLeft;
    int32_t borderRight;
    int32_t borderTop;
    int32_t borderBottom;
    Color32 tint;
    Material* drawMaterial;
    int32_t passIndex;
};
static_assert(sizeof(InternalDrawTextureArguments) == 80, "the engine reads the record as 80 bytes");

class Graphics : public System::Object
{
    VORTAN_CLASS(Graphics, System::Object)

public:
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix) { DrawMeshNow(mesh, matrix, kAllMaterials); }
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix, int32_t materialIndex) { Internal_DrawMeshNow2(mesh, matrix, materialIndex); }
    static void Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4 matrix, int32_t materialIndex);
    static void DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset);
    static int32_t Internal_GetMaxDrawMeshInstanceCount();
    static void DrawTexture(InternalDrawTextureArguments& arguments);
    static void Blit(Texture* source, RenderTexture* dest);
    static void BlitAllPasses(Texture* source, RenderTexture* dest, Material* material) { BlitPass(source, dest, material, kAllPasses); }
    static void BlitPass(Texture* source, RenderTexture* dest, Material* material, int32_t pass)
    {
        Internal_BlitMaterial(source, dest, material, pass, true);
    }
    static void Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* material, int32_t pass, bool setRT);
    static void BlitMultiTap(Texture* source, RenderTexture* dest, Material* material, System::ArrayOf<Vector2>* offsets);
    static void Internal_SetNullRT();
    static void Internal_SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mip, CubemapFace face, int32_t depthSlice);
    static void SetRenderTarget(RenderTexture* rt) { SetRenderTargetImpl(rt, 0, CubemapFace::Unknown, 0); }
    // A live texture's colour and depth surfaces; the screen for null or a destroyed texture.
    static void SetRenderTargetImpl(RenderTexture* rt, int32_t mip, CubemapFace face, int32_t depthSlice);
    static void SetRenderTargetImpl(RenderBuffer color, RenderBuffer depth, int32_t mip, CubemapFace face, int32_t depthSlice)
    {
        Internal_SetRTSimple(color, depth, mip, face, depthSlice);
    }
    static void SetRandomWriteTarget(int32_t index, ComputeBuffer* uav) { SetRandomWriteTarget(index, uav, false); }
    // ArgumentNullException for null, ObjectDisposedException for a released buffer.
    static void SetRandomWriteTarget(int32_t index, ComputeBuffer* uav, bool preserveCounterValue);
    static void Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav, bool preserveCounterValue);
    static void ClearRandomWriteTargets();

    // Read once, on the class's first use.
    static int32_t get_maxDrawMeshInstanceCount();

    static constexpr int32_t kAllMaterials = -1;
    static constexpr int32_t kAllPasses = -1;
    static int32_t maxDrawMeshInstanceCount;

private:
    static void EnsureInitialized();
    static bool s_Initialized;
};

class GL : public System::Object
{
    VORTAN_CLASS(GL, System::Object)

public:
    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    static void TexCoord2(float x, float y);
    static void MultiTexCoord2(int32_t unit, float x, float y);
    // TavixException "Invalid mode for GL.Begin" for a mode other than the four above.
    static void Begin(int32_t mode) { BeginInternal(mode); }
    static void BeginInternal(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void LoadProjectionMatrix(Matrix4x4 matrix);
    static void LoadIdentity();
    static void PushMatrix();
    static void PopMatrix();
    static Matrix4x4 GetGPUProjectionMatrix(Matrix4x4 projection, bool renderIntoTexture);
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor) { Clear(clearDepth, clearColor, backgroundColor, 1.0f); }
    static void Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
    {
        Internal_Clear(clearDepth, clearColor, backgroundColor, depth);
    }
    static void Internal_Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth);
    static void ClearWithSkybox(bool clearDepth, Camera* camera);
};

class Gizmos : public System::Object
{
    VORTAN_CLASS(Gizmos, System::Object)

public:
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawSphere(Vector3 center, float radius);
    static void set_color(Color value);
};
} // namespace TavixEngine
