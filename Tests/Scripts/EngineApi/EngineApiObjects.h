#pragma once

#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

// Shared by the suites that drive engine objects through the script classes.
namespace EngineApiTests
{
// Engine messages reach script behaviours: the dispatch table is built once, as the player does.
inline void EnsureBehaviourMessageDispatch()
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    if (table.GetMessageEntryCount() != 0)
        return;
    table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
    table.SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage, &VortanBehaviour::HandlesMessage);
    table.BuildHandledBits();
}

inline System::String* Text(const char* text)
{
    return System::String::New(text);
}

// The managed exception a call raised, as "Class: message" ("nothing" when it returned).
template <class F>
std::string Raised(F&& call)
{
    try
    {
        call();
    }
    catch (const VortanManagedException& e)
    {
        System::Exception* exception = e.Object();
        const std::string message = exception->get_Message() != nullptr ? exception->get_Message()->ToUtf8() : "";
        return VortanClassFullName(exception->m_VortanClass) + ": " + message;
    }
    return "nothing";
}

inline ::GameObject* NativeOfGameObject(TavixEngine::GameObject* wrapper)
{
    return static_cast<::GameObject*>(ScriptingObjectToNative(wrapper));
}

// A game object made through the script constructor; destroyed at the end of the scope unless a test
// destroyed it first. A tag manager fills its slot while one is alive.
class ScriptGameObject
{
public:
    explicit ScriptGameObject(const char* name) : m_Object(VortanNew<TavixEngine::GameObject>(Text(name))) {}
    ~ScriptGameObject()
    {
        if (TavixEngine::Object::IsAlive(m_Object))
            TavixEngine::Object::DestroyImmediate(m_Object, false);
    }
    ScriptGameObject(const ScriptGameObject&) = delete;
    ScriptGameObject& operator=(const ScriptGameObject&) = delete;

    TavixEngine::GameObject* operator->() const { return m_Object; }
    TavixEngine::GameObject* Get() const { return m_Object; }

private:
    TavixEngine::GameObject* m_Object;
};

class TagManagerScope
{
public:
    TagManagerScope()
    {
        if (!HasManagerInSlot(kTagManagerSlot))
        {
            m_Manager = NewObject<TagManager>();
            m_Manager->RegisterTag(TagManager::kFirstUserTagID, LabeledString("Enemy", MemoryLabel::BaseObject));
            SetManagerBySlot(kTagManagerSlot, m_Manager);
        }
    }
    ~TagManagerScope()
    {
        if (m_Manager != nullptr)
        {
            SetManagerBySlot(kTagManagerSlot, nullptr);
            DestroyAndFreeObject(m_Manager);
        }
    }
    TagManagerScope(const TagManagerScope&) = delete;
    TagManagerScope& operator=(const TagManagerScope&) = delete;

private:
    TagManager* m_Manager = nullptr;
};
} // namespace EngineApiTests
