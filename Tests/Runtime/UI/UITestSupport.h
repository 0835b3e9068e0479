#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Runtime/UI/CanvasRenderer.h"

// UI hierarchies built in code: game objects under parents, canvases, renderers and groups on them, and
// meshes for the renderers. DestroyUIObjects destroys everything made.
class UIObjects
{
protected:
    void DestroyUIObjects()
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        {
            if (Object* object = FindRegisteredObject(*it))
                DestroyObjectChecked(object, true);
        }
        for (int32_t id : m_Assets)
        {
            if (Object* object = FindRegisteredObject(id))
                DestroyAndFreeObject(object);
        }
        m_Roots.clear();
        m_Assets.clear();
        ASSERT_NE(UI::GetCanvasRegistry(), nullptr);
        EXPECT_TRUE(UI::GetCanvasRegistry()->GetRootCanvases().empty()) << "a canvas outlived its game object";
    }

    GameObject* MakeObject(const char* name, GameObject* parent, std::initializer_list<const char*> components)
    {
        GameObject* gameObject = CreateGameObject(name, components);
        if (parent != nullptr)
            EXPECT_TRUE(TransformOf(gameObject).SetParent(&TransformOf(parent), 0));
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    UI::Canvas* MakeCanvas(const char* name, GameObject* parent = nullptr)
    {
        return MakeObject(name, parent, {"Canvas"})->GetComponent<UI::Canvas>();
    }
    UI::CanvasRenderer* MakeRenderer(const char* name, GameObject* parent)
    {
        return MakeObject(name, parent, {"RectTransform", "CanvasRenderer"})->GetComponent<UI::CanvasRenderer>();
    }

    // A mesh whose submesh i has vertexCounts[i] vertices and one triangle.
    Mesh* MakeMesh(std::initializer_list<int> vertexCounts)
    {
        Mesh* mesh = NewObject<Mesh>();
        m_Assets.push_back(mesh->GetInstanceID());
        int total = 0;
        for (int count : vertexCounts)
            total += count;
        std::vector<Vector3f> positions;
        for (int i = 0; i < total; ++i)
            positions.push_back(Vector3f(float(i), float(i % 3), 0.0f));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(total)));
        mesh->SetSubMeshCount(int(vertexCounts.size()), false);
        int first = 0;
        int submesh = 0;
        for (int count : vertexCounts)
        {
            const int32_t indices[3] = {first, first + count - 1, first + count / 2};
            EXPECT_TRUE(mesh->SetIndices(indices, 3, submesh++, kPrimitiveTriangles, 0));
            first += count;
        }
        return mesh;
    }

    // A texture of width x height texels, rows bottom first, point-sampled.
    Texture2D* MakeTexture(int width, int height, std::initializer_list<ColorRGBAf> texels, TextureFormat format = kTexFormatRGBA32)
    {
        Texture2D* texture = MakeAsset<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(width, height, format, 0));
        int i = 0;
        for (const ColorRGBAf& texel : texels)
        {
            texture->SetPixel(0, i % width, i / width, texel);
            ++i;
        }
        texture->SetFilterMode(0);
        texture->Apply(false, false);
        return texture;
    }

    // A quad over [x0, x1) x [y0, y1) of canvas space with uvs 0..1.
    Mesh* MakeCanvasQuad(float x0, float y0, float x1, float y1)
    {
        Mesh* mesh = MakeAsset<Mesh>();
        const Vector3f positions[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
        EXPECT_TRUE(mesh->SetUVs(0, uvs, 2, 4));
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
        return mesh;
    }

    // An image renderer under parent drawing the mesh with the material, texture and colour.
    UI::CanvasRenderer* MakeImage(GameObject* parent, Mesh* mesh, Material* material, Texture* texture, const ColorRGBAf& color)
    {
        UI::CanvasRenderer* renderer = MakeRenderer("Image", parent);
        renderer->SetMesh(mesh);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetTexture(texture);
        renderer->SetColor(color);
        return renderer;
    }

    template <class T>
    T* MakeAsset()
    {
        T* asset = NewObject<T>();
        m_Assets.push_back(asset->GetInstanceID());
        return asset;
    }

    static Transform& TransformOf(GameObject* gameObject) { return *gameObject->FindTransform(); }
    template <class C>
    static Transform& TransformOf(C* component)
    {
        return *component->GetGameObjectPtr()->FindTransform();
    }
    template <class C>
    static GameObject* ObjectOf(C* component)
    {
        return component->GetGameObjectPtr();
    }

    static const dynamic_array<UI::Canvas*>& Roots() { return UI::GetCanvasRegistry()->GetRootCanvases(); }
    static std::vector<UI::Canvas*> RootList() { return std::vector<UI::Canvas*>(Roots().begin(), Roots().end()); }

    // What the frame's canvas update does for one canvas tree: gather where asked, then synchronise.
    static void UpdateElements(UI::Canvas* canvas)
    {
        if (canvas->IsDirty(UI::Canvas::RebuildElements))
            canvas->RebuildElementList();
        canvas->SyncPendingRenderers();
        for (UI::Canvas* child : canvas->GetChildCanvases())
            UpdateElements(child);
    }
    static void UpdateAllElements()
    {
        for (UI::Canvas* root : RootList())
            UpdateElements(root);
    }

    std::vector<int32_t> m_Roots;
    std::vector<int32_t> m_Assets;
};

class UIFixture : public testing::Test, protected UIObjects
{
protected:
    void TearDown() override { DestroyUIObjects(); }
};
