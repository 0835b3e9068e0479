#pragma once

#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"

// What GUI texture drawing needs beside the device, for one benchmark: the shared pass context, the
// predefined vertex formats, a square screen of the size (a screen manager made when none exists),
// and the given GUI texture shader (owned; null allowed) found by name through a script mapper.
// Undone in reverse, the GUI texture material the draws made included.
class BenchGUITextureScope
{
public:
    BenchGUITextureScope(int screenSize, Shader* guiTextureShader) : shader(guiTextureShader)
    {
        CreateSharedPassContext();
        StaticMeshVertexFormat::ResolveAll();
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(screenSize, screenSize);
        mapper = NewObject<ScriptMapper>();
        if (shader != nullptr)
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
    }
    ~BenchGUITextureScope()
    {
        if (Material* material = GetGUITextureMaterial())
            DestroyAndFreeObject(material);
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        DestroyAndFreeObject(mapper);
        if (shader != nullptr)
            DestroyAndFreeObject(shader);
        if (m_OwnsScreen)
            CleanupScreenManager();
        DestroySharedPassContext();
    }
    BenchGUITextureScope(const BenchGUITextureScope&) = delete;
    BenchGUITextureScope& operator=(const BenchGUITextureScope&) = delete;

    Shader* shader = nullptr;
    ScriptMapper* mapper = nullptr;

private:
    bool m_OwnsScreen = false;
};
