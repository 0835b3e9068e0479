#include "Tests/Runtime/Objects/MessageTestClasses.h"

MessageTestClasses::MessageTestClasses()
{
    Register(m_Object, nullptr, "TestObject", 0);
    Register(m_Component, &m_Object, "TestComponent", 2);
    Register(m_Behaviour, &m_Component, "TestBehaviour", 8);
    Register(m_Script, &m_Behaviour, "TestScript", 114);
    Register(m_ScriptChild, &m_Script, "TestScriptChild", 1114);
    Register(m_Renderer, &m_Component, "TestRenderer", 25);
    Register(m_MeshRenderer, &m_Renderer, "TestMeshRenderer", 23);
    Register(m_SkinnedRenderer, &m_Renderer, "TestSkinnedRenderer", 137);
    Register(m_Transform, &m_Component, "TestTransform", 4);
    Register(m_GameObject, &m_Object, "TestGameObject", 1);
    Register(m_Int, nullptr, "int", 100000);
    Register(m_Float, nullptr, "float", 100002);
    m_Registry.InitializeAllTypes();
}

void MessageTestClasses::Register(TypeRecord& storage, const TypeRecord* base, const char* name, int classID)
{
    TypeRegistrationDesc desc = {};
    desc.type = TypeRecord{base, nullptr, name, "", classID, 8, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};
    desc.storage = &storage;
    m_Registry.RegisterType(desc);
}

void MessageTestClasses::Record(Tavix::Component* receiver, int messageId, const char* handler, MessageData* data)
{
    m_Calls.push_back(Call{AsProbe(receiver).id, messageId, handler, data != nullptr ? data->GetInt() : 0});
}

void MessageTestClasses::BaseHandler(Tavix::Component* receiver, int messageId, MessageData* data)
{
    AsProbe(receiver).fixture->Record(receiver, messageId, "base", data);
}

void MessageTestClasses::OverrideHandler(Tavix::Component* receiver, int messageId, MessageData* data)
{
    AsProbe(receiver).fixture->Record(receiver, messageId, "override", data);
}

void MessageTestClasses::DefaultHandler(Tavix::Component* receiver, int messageId, MessageData* data)
{
    AsProbe(receiver).fixture->Record(receiver, messageId, "default", data);
}
