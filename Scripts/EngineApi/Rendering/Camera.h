#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/Texture.h"

// The camera component as scripts see it: thin engine calls, by-value wrappers for the struct members,
// the two picking raycasts the mouse-event dispatch uses, and the three hooks the engine calls by name
// around each camera's culling and rendering.
namespace TavixEngine
{
class Shader;

enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

enum class DepthTextureMode : int32_t
{
    None = 0,
    Depth = 1,
    DepthNormals = 2,
    MotionVectors = 4,
};
} // namespace TavixEngine

VORTAN_DECLARE_ENUM(TavixEngine::CameraClearFlags)
VORTAN_DECLARE_ENUM(TavixEngine::DepthTextureMode)

namespace TavixEngine
{
class Camera : public Behaviour
{
    VORTAN_CLASS(Camera, Behaviour)

public:
    class RenderEventCallback : public System::MulticastDelegate
    {
        VORTAN_CLASS(RenderEventCallback, System::MulticastDelegate)

    public:
        void Invoke(Camera* camera) { VortanDelegateCall<void, Camera*>(this, camera); }
    };

    float get_fieldOfView();
    void set_fieldOfView(float value);
    float get_nearClipPlane();
    float get_farClipPlane();
    bool get_hdr();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    void set_depth(float value);
    float get_aspect();
    int32_t get_cullingMask();
    void set_cullingMask(int32_t value);
    int32_t get_eventMask();
    Color get_backgroundColor();
    void set_backgroundColor(Color value);
    Rect get_pixelRect();
    RenderTexture* get_targetTexture();
    void set_targetTexture(RenderTexture* value);
    Matrix4x4 get_worldToCameraMatrix();
    Matrix4x4 get_projectionMatrix();
    CameraClearFlags get_clearFlags();
    void set_clearFlags(CameraClearFlags value);
    DepthTextureMode get_depthTextureMode();
    void set_depthTextureMode(DepthTextureMode value);
    Vector3 WorldToScreenPoint(Vector3 position);
    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ScreenToViewportPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);
    // Logs and copies nothing for a null camera.
    void CopyFrom(Camera* other);
    // Renders once, now; a render from inside another camera's render leaves the outer one intact.
    void Render();
    // The same with a replacement shader and tag: no pre- or post-render messages, no GUI layer.
    void RenderWithShader(Shader* shader, System::String* replacementTag);

    // Null when no enabled camera stands on an active game object tagged as main camera.
    static Camera* get_main();
    static int32_t get_allCamerasCount();
    // ArgumentException when the array is shorter than allCamerasCount; the rest of the array is nulled.
    static int32_t GetAllCameras(System::ArrayOf<Camera*>* cameras);
    // A new array of every camera, in the order GetAllCameras fills.
    static System::ArrayOf<Camera*>* get_allCameras();

    // The first game object hit with query-trigger value 0, or null (also while no physics runs).
    GameObject* RaycastTry(Ray ray, float distance, int32_t layerMask);
    GameObject* RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    // Called by the engine: each invokes its static field when set. A handler's exception propagates.
    static void FireOnPreCull(Camera* camera);
    static void FireOnPreRender(Camera* camera);
    static void FireOnPostRender(Camera* camera);

    static RenderEventCallback* preCullCallback;
    static RenderEventCallback* preRenderCallback;
    static RenderEventCallback* postRenderCallback;
};
} // namespace TavixEngine
