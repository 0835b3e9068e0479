#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Material.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

// A script mapper in its slot holding one-pass test shaders, so scripts find them by name; the
// shaders and the mapper go with Remove.
class MappedTestShaders
{
public:
    void Install()
    {
        m_Mapper = NewObject<ScriptMapper>();
        SetManagerBySlot(kScriptMapperSlot, m_Mapper);
    }
    void Remove()
    {
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        DestroyAndFreeObject(m_Mapper);
        for (::Shader* shader : m_Shaders)
            DestroyAndFreeObject(shader);
        m_Shaders.clear();
    }
    // The colour program reads _Color; shaders without that property draw vertex colours.
    TavixEngine::Shader* Add(const std::string& name, const std::string& properties = kColorProperty)
    {
        const char* program = properties == kColorProperty ? MaterialTestPrograms::kColor : MaterialTestPrograms::kVertexColor;
        ::Shader* shader = LoadTestShader(OnePassShader(name, properties, "c.glsl"), {{"c.glsl", program}});
        EXPECT_NE(shader, nullptr) << name;
        m_Shaders.push_back(shader);
        m_Mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        return static_cast<TavixEngine::Shader*>(GetScriptingObjectForNative(shader));
    }

private:
    ScriptMapper* m_Mapper = nullptr;
    std::vector<::Shader*> m_Shaders;
};
