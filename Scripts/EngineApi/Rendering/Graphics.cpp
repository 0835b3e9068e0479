/*
 * Registers the drawing types with the script runtime and forwards their calls to the engine,
 * converting script values to engine types on the way. Registration tables come first, then the
 * bodies of Graphics, GL and Gizmos. Graphics emulates a class initialiser: its engine calls are
 * preceded by EnsureInitialized, which caches the instancing limit in static state on first use.
 * GL and Gizmos have no such state and call straight through. Matrices and vectors are converted
 * into locals, colours are copied bit for bit, and two records are handed over in place, which
 * ties their layout to the engine's.
 */
#include "Scripts/EngineApi/Rendering/Graphics.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Vortan/InternalCalls/GraphicsBindings.h"
#include "Runtime/Vortan/InternalCalls/RenderTextureBindings.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"

using namespace TavixEngine;

// DrawTexture reinterprets the script record as the engine's one without copying, so the two
// layouts must agree. This compares total size alone: a field moved or retyped on one side has to
// be changed the same way on the other.
static_assert(sizeof(InternalDrawTextureArguments) == sizeof(ScriptDrawTextureArguments), "the engine's view of the record");
// The same rule for Internal_SetRTSimple, which reinterprets both of its surfaces in place.
static_assert(sizeof(RenderBuffer) == sizeof(ScriptRenderBuffer), "the engine's view of a render buffer");

namespace
{
// Names the field and the record for the marshalling refusal registered below. It is constexpr at
// namespace scope because it is used as a template argument.
constexpr VortanMarshalRefusalText kDrawTextureArgumentsRefusal{"texture", "InternalDrawTextureArguments", true};
} // namespace

// Holds 0 until EnsureInitialized has run. C++ code should go through
// get_maxDrawMeshInstanceCount, since a direct read of the field does not trigger the query.
int32_t Graphics::maxDrawMeshInstanceCount = 0;
bool Graphics::s_Initialized = false;

VORTAN_ENUM_BEGIN(TavixEngine::MeshTopology, kImage, "TavixEngine", "MeshTopology", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Triangles);
    // The enum's numbers are not consecutive: Triangles is 0 and Quads is 2, so a value can't be
    // derived from its position in this list.
    VORTAN_ENUM_VALUE(Quads);
    VORTAN_ENUM_VALUE(Lines);
    VORTAN_ENUM_VALUE(LineStrip);
    VORTAN_ENUM_VALUE(Points);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(TavixEngine::CubemapFace, kImage, "TavixEngine", "CubemapFace", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Unknown);
    VORTAN_ENUM_VALUE(PositiveX);
    VORTAN_ENUM_VALUE(NegativeX);
    VORTAN_ENUM_VALUE(PositiveY);
    VORTAN_ENUM_VALUE(NegativeY);
    VORTAN_ENUM_VALUE(PositiveZ);
    VORTAN_ENUM_VALUE(NegativeZ);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::InternalDrawTextureArguments, kImage, "TavixEngine", "InternalDrawTextureArguments",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(screenRectangle, kVortanFieldAttrPublic);
    VORTAN_FIELD(texture, kVortanFieldAttrPublic);
    VORTAN_FIELD(sourceRectangle, kVortanFieldAttrPublic);
    VORTAN_FIELD(borderLeft, kVortanFieldAttrPublic);
    VORTAN_FIELD(borderRight, kVortanFieldAttrPublic);
    VORTAN_FIELD(borderTop, kVortanFieldAttrPublic);
    VORTAN_FIELD(borderBottom, kVortanFieldAttrPublic);
    VORTAN_FIELD(tint, kVortanFieldAttrPublic);
    VORTAN_FIELD(drawMaterial, kVortanFieldAttrPublic);
    VORTAN_FIELD(passIndex, kVortanFieldAttrPublic);
    // The record holds references to a texture and a material, so a by-value marshalling attempt
    // is answered with the refusal text instead of a copy.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kDrawTextureArgumentsRefusal>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Graphics, kImage, "TavixEngine", "Graphics", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(maxDrawMeshInstanceCount, kVortanFieldAttrPublic);
    // DrawMeshNow is overloaded, so the function pointer type selects which one is registered: the
    // form with an explicit material index. The shorter form is a C++ convenience that passes -1
    // for all materials.
    VORTAN_METHOD_OVERLOAD(DrawMeshNow, void (*)(Mesh*, Matrix4x4, int32_t), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_DrawMeshNow2, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(DrawProceduralIndirect, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_GetMaxDrawMeshInstanceCount, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(Blit, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(BlitAllPasses, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(BlitPass, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_BlitMaterial, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(BlitMultiTap, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_SetNullRT, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(SetRenderTarget, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    // The signature selects the RenderTexture overload; the other SetRenderTargetImpl takes two
    // RenderBuffers and would make the bare name ambiguous.
    VORTAN_METHOD_OVERLOAD(SetRenderTargetImpl, void (*)(RenderTexture*, int32_t, CubemapFace, int32_t),
                           kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    // Registers the three-argument form. The two-argument one forwards to it with
    // preserveCounterValue false.
    VORTAN_METHOD_OVERLOAD(SetRandomWriteTarget, void (*)(int32_t, ComputeBuffer*, bool), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_SetRandomWriteTargetBuffer, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(ClearRandomWriteTargets, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GL, kImage, "TavixEngine", "GL", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Vertex3, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(TexCoord2, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MultiTexCoord2, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Begin, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(BeginInternal, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(End, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(LoadOrtho, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(LoadProjectionMatrix, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(LoadIdentity, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(PushMatrix, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(PopMatrix, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetGPUProjectionMatrix, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    // The four-argument form, with an explicit depth; the three-argument overload supplies 1.0.
    VORTAN_METHOD_OVERLOAD(Clear, void (*)(bool, bool, Color, float), kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Internal_Clear, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(ClearWithSkybox, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Gizmos, kImage, "TavixEngine", "Gizmos", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(DrawLine, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(DrawSphere, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    // The special-name flag marks the method as a property accessor, so reflection sees it as the
    // setter behind color.
    VORTAN_METHOD(set_color, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// --- Graphics ---------------------------------------------------------------------------------------
void Graphics::EnsureInitialized()
{
    // The class initialiser.
    if (s_Initialized)
        return;
    // Raised before the query, so a nested call made while the query runs returns at once and
    // would still see a limit of 0. Later calls never ask the engine again.
    s_Initialized = true;
    maxDrawMeshInstanceCount = Internal_GetMaxDrawMeshInstanceCount();
}

int32_t Graphics::get_maxDrawMeshInstanceCount()
{
    // The first read may be the first use of the class, so the cached value is filled before it is
    // returned.
    EnsureInitialized();
    return maxDrawMeshInstanceCount;
}

void Graphics::Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4 matrix, int32_t materialIndex)
{
    EnsureInitialized();
    // The binding works on the engine's matrix type, so the script matrix is converted into a
    // local that lives through the call. A materialIndex of -1 passes through unchanged and stands
    // for all materials.
    Matrix4x4f engine = matrix.ToEngine();
    VortanCallInternal<Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>(mesh, engine, materialIndex);
}

void Graphics::DrawProceduralIndirect(MeshTopology topology, ComputeBuffer* bufferWithArgs, int32_t argsOffset)
{
    EnsureInitialized();
    // The topology crosses as its underlying number, so LineStrip reaches the engine as 4. The
    // enum's values are therefore part of the contract with the engine.
    VortanCallInternal<Graphics_DrawProceduralIndirect>(static_cast<int32_t>(topology), bufferWithArgs, argsOffset);
}

int32_t Graphics::Internal_GetMaxDrawMeshInstanceCount()
{
    // Must not call EnsureInitialized like its neighbours do: it is the query that
    // EnsureInitialized itself makes.
    return VortanCallInternal<Graphics_Internal_GetMaxDrawMeshInstanceCount>();
}

void Graphics::DrawTexture(InternalDrawTextureArguments& arguments)
{
    EnsureInitialized();
    // The engine works on the caller's own record, not a copy. This relies on the size assertion
    // at the top of the file and on matching field order.
    VortanCallInternal<Graphics_DrawTexture>(reinterpret_cast<ScriptDrawTextureArguments&>(arguments));
}

void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    EnsureInitialized();
    VortanCallInternal<Graphics_Blit>(source, dest);
}

// BlitPass arrives here with setRT true, and BlitAllPasses does so through BlitPass with pass -1.
// For example, BlitAllPasses(a, b, m) ends as Internal_BlitMaterial(a, b, m, -1, true).
void Graphics::Internal_BlitMaterial(Texture* source, RenderTexture* dest, Material* material, int32_t pass, bool setRT)
{
    EnsureInitialized();
    VortanCallInternal<Graphics_Internal_BlitMaterial>(source, dest, material, pass, setRT);
}

void Graphics::BlitMultiTap(Texture* source, RenderTexture* dest, Material* material, System::ArrayOf<Vector2>* offsets)
{
    EnsureInitialized();
    // The offsets array is handed over as it is; neither its length nor a null is checked on this
    // side.
    VortanCallInternal<Graphics_Internal_BlitMultiTap>(source, dest, material, offsets);
}

// SetRenderTargetImpl ends here when it has no live texture to draw into.
void Graphics::Internal_SetNullRT()
{
    EnsureInitialized();
    VortanCallInternal<Graphics_Internal_SetNullRT>();
}

void Graphics::Internal_SetRTSimple(RenderBuffer& color, RenderBuffer& depth, int32_t mip, CubemapFace face, int32_t depthSlice)
{
    EnsureInitialized();
    // Both surfaces are passed in place through the layout asserted above. The face crosses as its
    // number, so Unknown, the default from SetRenderTarget, arrives as -1.
    VortanCallInternal<Graphics_Internal_SetRTSimple>(reinterpret_cast<ScriptRenderBuffer&>(color), reinterpret_cast<ScriptRenderBuffer&>(depth),
                                                      mip, static_cast<int32_t>(face), depthSlice);
}

void Graphics::SetRenderTargetImpl(RenderTexture* rt, int32_t mip, CubemapFace face, int32_t depthSlice)
{
    // IsAlive rather than a null test, because a script reference can outlive the engine object it
    // refers to. The surfaces are read further down, so this check has to come first.
    if (!TavixEngine::Object::IsAlive(rt))
    {
        // Mip, face and slice are dropped on this path, as there is no texture for them to select
        // from.
        Internal_SetNullRT();
        return;
    }
    // Not recursion: the two RenderBuffer arguments select the inline overload. Its by-value
    // parameters are named objects, which is what the non-const references of Internal_SetRTSimple
    // need to bind to. SetRenderTarget(rt) gets here with mip 0, face -1 and slice 0.
    SetRenderTargetImpl(rt->get_colorBuffer(), rt->get_depthBuffer(), mip, face, depthSlice);
}

void Graphics::SetRandomWriteTarget(int32_t index, ComputeBuffer* uav, bool preserveCounterValue)
{
    // Tested before the disposal check, which reads through uav.
    if (uav == nullptr)
        VortanRaiseArgumentNull("uav");
    // A released buffer is still a valid script object, but its native pointer is null. Catching
    // that here gives the script a disposal exception instead of passing the buffer on to the
    // engine.
    if (uav->nativePtr == nullptr)
    {
        System::ObjectDisposedException* exception = VortanNewException<System::ObjectDisposedException>("Cannot access a disposed object.");
        VortanApiRaiseException(exception);
    }
    // Only a non-null buffer with a native pointer gets this far. The class initialiser runs
    // inside this call, so a rejected argument raises before it.
    Internal_SetRandomWriteTargetBuffer(index, uav, preserveCounterValue);
}

void Graphics::Internal_SetRandomWriteTargetBuffer(int32_t index, ComputeBuffer* uav, bool preserveCounterValue)
{
    EnsureInitialized();
    VortanCallInternal<Graphics_Internal_SetRandomWriteTargetBuffer>(index, uav, preserveCounterValue);
}

void Graphics::ClearRandomWriteTargets()
{
    EnsureInitialized();
    VortanCallInternal<Graphics_ClearRandomWriteTargets>();
}

// --- GL ---------------------------------------------------------------------------------------------
void GL::Vertex3(float x, float y, float z) { VortanCallInternal<GL_Vertex3>(x, y, z); }
void GL::TexCoord2(float x, float y) { VortanCallInternal<GL_TexCoord2>(x, y); }
void GL::MultiTexCoord2(int32_t unit, float x, float y) { VortanCallInternal<GL_MultiTexCoord2>(unit, x, y); }
// Modes use GL's own numbering, not MeshTopology's: quads are 7 here and 2 there, so the two can't
// be interchanged. The value is not checked on this side.
void GL::BeginInternal(int32_t mode) { VortanCallInternal<GL_BeginInternal>(mode); }
void GL::End() { VortanCallInternal<GL_End>(); }
void GL::LoadOrtho() { VortanCallInternal<GL_LoadOrtho>(); }

void GL::LoadProjectionMatrix(Matrix4x4 matrix)
{
    Matrix4x4f engine = matrix.ToEngine();
    VortanCallInternal<GL_INTERNAL_CALL_LoadProjectionMatrix>(engine);
}

void GL::LoadIdentity() { VortanCallInternal<GL_LoadIdentity>(); }
void GL::PushMatrix() { VortanCallInternal<GL_PushMatrix>(); }
void GL::PopMatrix() { VortanCallInternal<GL_PopMatrix>(); }

Matrix4x4 GL::GetGPUProjectionMatrix(Matrix4x4 projection, bool renderIntoTexture)
{
    // Input and result are separate locals: the engine fills out through the third argument, and
    // the script matrix is built from it after the call.
    Matrix4x4f in = projection.ToEngine();
    Matrix4x4f out{};
    VortanCallInternal<GL_INTERNAL_CALL_GetGPUProjectionMatrix>(in, renderIntoTexture, out);
    return Matrix4x4::FromEngine(out);
}

void GL::Internal_Clear(bool clearDepth, bool clearColor, Color backgroundColor, float depth)
{
    // bit_cast compiles only if both colour types have the same size and are trivially copyable.
    // The channels are neither scaled nor clamped, so a component of 2.0 reaches the engine as
    // 2.0.
    const ColorRGBAf engine = std::bit_cast<ColorRGBAf>(backgroundColor);
    VortanCallInternal<GL_INTERNAL_CALL_Internal_Clear>(clearDepth, clearColor, engine, depth);
}

void GL::ClearWithSkybox(bool clearDepth, Camera* camera) { VortanCallInternal<GL_ClearWithSkybox>(clearDepth, camera); }

// --- Gizmos -----------------------------------------------------------------------------------------
void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    // Each end gets its own local, since the binding takes two engine vectors.
    Vector3f a = from.ToEngine();
    Vector3f b = to.ToEngine();
    VortanCallInternal<Gizmos_INTERNAL_CALL_DrawLine>(a, b);
}

void Gizmos::DrawSphere(Vector3 center, float radius)
{
    // Only the centre needs converting; the radius is a plain float and goes through as given.
    Vector3f engine = center.ToEngine();
    VortanCallInternal<Gizmos_INTERNAL_CALL_DrawSphere>(engine, radius);
}

void Gizmos::set_color(Color value)
{
    // The same bitwise colour copy as in GL::Internal_Clear, with no change to the channel values.
    ColorRGBAf engine = std::bit_cast<ColorRGBAf>(value);
    VortanCallInternal<Gizmos_INTERNAL_set_color>(engine);
}
