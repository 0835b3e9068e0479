#include "Runtime/Objects/GameObjectCreation.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/AddComponent.h"

namespace
{
void AddComponentByName(GameObject& gameObject, const char* className)
{
    const TypeRecord* type = className != nullptr ? GetTypeRegistry().TypeRecordForName(className, false) : nullptr;
    if (type == nullptr)
    {
        ErrorStringObject(Format("Can't add component because class '%s' doesn't exist!", className != nullptr ? className : ""),
                          gameObject.GetInstanceID());
        return;
    }
    core::string error;
    if (AddComponentByClassID(&gameObject, type->classID, nullptr, &error) == nullptr && !error.empty())
        ErrorStringObject(error, gameObject.GetInstanceID());
}
} // namespace

GameObject* CreateGameObjectWithComponents(const core::string& name, std::initializer_list<const char*> componentClassNames)
{
    GameObject* gameObject = NewObject<GameObject>(MemoryLabel::BaseObject);
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    for (const char* className : componentClassNames)
        AddComponentByName(*gameObject, className);
    return gameObject;
}

GameObject* CreateGameObjectWithTransform(const char* name)
{
    return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", {"Transform"});
}
