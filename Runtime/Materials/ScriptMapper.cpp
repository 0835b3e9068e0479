#include "Runtime/Materials/ScriptMapper.h"

#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRegistry.h"

TAVIX_IMPLEMENT_OBJECT(ScriptMapper, 94)

Shader* ScriptMapper::FindShader(ScriptMapper*, const core::string& name)
{
    dynamic_array<Object*> shaders(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, true);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->GetNameString() == name)
            return shader;
    }
    return nullptr;
}

ScriptMapper* GetScriptMapper()
{
    return DynamicObjectCast<ScriptMapper>(GetManagerBySlot(kScriptMapperSlot));
}

const char* GetLegacyShaderName(const char*)
{
    return nullptr;
}
