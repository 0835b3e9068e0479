/*
 * Builds small lit scenes for rendering tests and takes them down again in a fixed order. SetUp
 * loads the lit shader with its program files and makes a renderer scene if none exists; the Add
 * methods then put shapes, lights and cameras into it and note each object's instance id.
 * RenderCamera flushes pending renderer updates, culls and draws to the back buffer, where a test
 * reads pixels. TearDown finds the objects through their ids, destroys them, and removes just the
 * pool and scene that this fixture made itself.
 */
#pragma once

// A scene of the content's lit shader on the GLES device (llvmpipe, 64 x 64 back buffer): primitive
// shapes, lights and cameras on game objects, destroyed after each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

// Reads in binary mode, so line endings reach the shader loader unchanged. A file that cannot be
// opened gives an empty string and no error here; the failure shows up later, when the shader is
// loaded from that text.
inline std::string ReadContentFile(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/Shaders/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The program files of content shaders by name, with the pieces the content's programs include.
inline std::map<std::string, std::string> ContentPrograms(std::initializer_list<std::string> names)
{
    std::map<std::string, std::string> programs;
    for (const std::string& name : names)
        programs[name] = ReadContentFile(name);
    // The shared pieces are added for every shader, whether or not its programs include them, so a
    // caller names just the shader's own program files.
    for (const char* included : {"FogVertex.glsl", "FogFragment.glsl", "LitAmbient.glsl", "LitLocalLight.glsl",
                                 "DirectionalShadowMap.glsl", "MirrorReflection.glsl", "EffectVertex.glsl", "PositionVertex.glsl",
                                 "DeferredPosition.glsl"})
        programs[included] = ReadContentFile(included);
    return programs;
}

// Sums the first three channels into one number for comparing how lit two pixels are: (10, 20, 30)
// gives 60 and black gives 0. Different hues can have equal brightness, so colour checks need the
// single channels.
inline int Brightness(const Pixel& pixel)
{
    return pixel[0] + pixel[1] + pixel[2];
}

class LitSceneGLESTest : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because loading the shader below needs what it sets up.
        MaterialsGLESTest::SetUp();
        if (GetRendererScene() == nullptr)
        {
            // A scene that already exists is shared and left alone; the flag makes TearDown
            // destroy just a scene created here.
            CreateRendererScene();
            m_MadeScene = true;
        }
        m_Lit = Keep(LoadTestShader(ReadContentFile("Lit.shader"), ContentPrograms({"Lit.glsl", "LitAdd.glsl", "LitDeferred.glsl", "LitPrePassBase.glsl", "LitPrePassFinal.glsl", "LitShadowCaster.glsl", "LitMeta.glsl"})));
        // A fatal failure here makes GoogleTest skip the test body, so tests can use m_Lit without
        // checking it. TearDown still runs.
        ASSERT_TRUE(m_Lit != nullptr && Shader::IsSupported(m_Lit));
    }
    void TearDown() override
    {
        // Objects are looked up by id instead of through stored pointers, so one that a test
        // destroyed itself is skipped: the cast of a null lookup gives null.
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        // The destroyed renderers may still have scene updates queued. They are processed while
        // the renderer scene exists, before it can be destroyed below.
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadePool)
        {
            // The pool's buffers are cleaned up before the pool itself goes, and both before the
            // base fixture's TearDown.
            GetTempRenderTargetPool()->Cleanup();
            DestroyTempBufferPool();
        }
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    // The temporary render-target pool, made for this test unless one exists; released by TearDown.
    void UseTempRenderTargetPool()
    {
        if (GetTempRenderTargetPool() == nullptr)
        {
            CreateTempBufferPool();
            m_MadePool = true;
        }
    }

    // A content shader whose one program file carries its name, kept for the test; null on failure.
    Shader* LoadContentShader(const std::string& name)
    {
        return Keep(LoadTestShader(ReadContentFile(name + ".shader"), ContentPrograms({name + ".glsl"})));
    }

    // A material of any shader with a "_Color", kept for the test.
    Material* ColorMaterial(Shader* shader, const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        return material;
    }

    // Ends one scene inside a test (TearDown finds these gone).
    void DestroySceneObjects()
    {
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        // Clearing the list lets a test build a second scene with the Add methods and keeps
        // TearDown from looking up the old ids.
        m_GameObjects.clear();
        Renderer::ProcessPendingSceneUpdates(true);
    }

    // The lit counterpart of ColorMaterial, bound to the shader SetUp loaded. Keep holds the
    // material for the test, so the caller does not destroy it.
    Material* LitMaterial(const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(m_Lit, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        return material;
    }

    // Adds a primitive with a mesh of its own and one material slot. The shape string both picks
    // the primitive and names the object, and the scale is the same on all axes. The returned
    // renderer belongs to the game object and is gone after teardown or DestroySceneObjects.
    MeshRenderer* AddShape(const char* shape, const Vector3f& position, float scale, Material* material)
    {
        Mesh* mesh = Keep(NewObject<Mesh>());
        EXPECT_TRUE(BuildPrimitiveMesh(*mesh, shape));
        // The vertex data must be complete before it is uploaded, so this follows the build and
        // precedes the first draw.
        mesh->UploadToGfxDevice();
        GameObject* gameObject = CreateGameObjectWithComponents(shape, {"Transform", "MeshFilter", "MeshRenderer"});
        // The id is stored straight after creation, so the object is destroyed at teardown even if
        // a later step fails.
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->FindTransform();
        transform->SetLocalPositionNotify(position);
        transform->SetLocalScale(Vector3f(scale, scale, scale));
        gameObject->Activate();
        gameObject->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
        MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return renderer;
    }

    // Adds a light of intensity 1, so its colour alone sets the brightness. The type is passed on
    // as a plain integer, and the rotation matters for types that shine in a direction.
    Light* AddLight(int32_t type, const Vector3f& position, const Quaternionf& rotation, const ColorRGBAf& color, float range = 10.0f)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Light", {"Transform", "Light"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->FindTransform();
        transform->SetLocalPositionNotify(position);
        transform->SetLocalRotationNotify(rotation);
        gameObject->Activate();
        Light* light = gameObject->GetComponent<Light>();
        light->SetLightType(type);
        light->SetColor(color);
        light->SetIntensity(1.0f);
        light->SetRange(range);
        return light;
    }

    // An orthographic camera at the origin looking along +z, seeing -1..1 on both axes, drawing the
    // back buffer as a display camera.
    Camera* AddCamera(const ColorRGBAf& background)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->Activate();
        Camera* camera = gameObject->GetComponent<Camera>();
        // The camera gets the device's back buffer surfaces explicitly, so that what it draws is
        // what a test reads back.
        RenderSurfaceBase* const colour[1] = {Device().GetBackBufferColorSurface()};
        EXPECT_TRUE(camera->SetTargetBuffers(nullptr, 1, colour, Device().GetBackBufferDepthSurface(), nullptr));
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(background);
        camera->SetOrthographic(true);
        // The orthographic size is half the view height: 1 shows y from -1 to 1, and the square
        // back buffer gives the same range in x.
        camera->SetOrthographicSize(1.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetRenderingPath(Camera::kRenderPathForward);
        camera->ResetAspect();
        return camera;
    }

    // Draws one frame: moved or changed renderers are flushed into the scene first, as culling
    // works from that scene. The free function of the same name is called with a leading ::
    // because this method hides it. The cull output is destroyed after the draw that reads it, and
    // a GL error fails the test.
    void RenderCamera(Camera& camera)
    {
        Renderer::ProcessPendingSceneUpdates(true);
        CameraCullOutput cull;
        camera.Cull(cull);
        ASSERT_TRUE(cull.culled);
        ::RenderCamera(camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
        cull.Destroy();
        EXPECT_TRUE(NoGLError());
    }

    Shader* m_Lit = nullptr;
    // Instance ids of the objects made by the Add methods, in creation order.
    std::vector<int32_t> m_GameObjects;
    bool m_MadeScene = false;
    bool m_MadePool = false;
};
