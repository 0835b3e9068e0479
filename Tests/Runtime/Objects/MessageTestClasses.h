#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/MessageDispatch.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"

// A small class tree in a registry of its own, numbered, and a table of its own, so that message
// tests neither see nor change the engine's classes:
//
//   TestObject (0)
//     TestComponent (2)
//       TestBehaviour (8)
//         TestScript (114)
//           TestScriptChild (1114)
//       TestRenderer (25)
//         TestMeshRenderer (23)
//         TestSkinnedRenderer (137)
//       TestTransform (4)
//     TestGameObject (1)
//   "int" (100000), "float" (100002)
//
// Receivers are Probes passed as components: dispatch only carries the pointer to the handler.
class MessageTestClasses : public testing::Test
{
protected:
    // One call a handler saw.
    struct Call
    {
        int receiver;
        int messageId;
        const char* handler;
        int32_t argument;
    };

    struct Probe
    {
        int id;
        MessageTestClasses* fixture;
    };

    MessageTestClasses();

    void Register(TypeRecord& storage, const TypeRecord* base, const char* name, int classID);
    int IndexOf(const TypeRecord& type) const { return type.runtimeTypeIndex; }

    static Tavix::Component* AsComponent(Probe& probe) { return reinterpret_cast<Tavix::Component*>(&probe); }
    static Probe& AsProbe(Tavix::Component* component) { return *reinterpret_cast<Probe*>(component); }
    void Record(Tavix::Component* receiver, int messageId, const char* handler, MessageData* data);

    // Handlers that record the call under their own name.
    static void BaseHandler(Tavix::Component* receiver, int messageId, MessageData* data);
    static void OverrideHandler(Tavix::Component* receiver, int messageId, MessageData* data);
    static void DefaultHandler(Tavix::Component* receiver, int messageId, MessageData* data);

    TypeRegistry m_Registry;
    TypeRecord m_Object{}, m_Component{}, m_Behaviour{}, m_Script{}, m_ScriptChild{}, m_Renderer{}, m_MeshRenderer{},
        m_SkinnedRenderer{}, m_Transform{}, m_GameObject{};
    TypeRecord m_Int{}, m_Float{};
    MessageDispatchTable m_Table;
    std::vector<Call> m_Calls;
};
