#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/MessageTestClasses.h"

namespace
{
using MessageTable = MessageTestClasses;

EngineMessageList MakeList()
{
    return EngineMessageList(LabelAllocator<EngineMessage*>(MemoryLabel::Permanent));
}

TEST(EngineMessages, ProcessListHoldsTheBuiltinRecordsInRegistrationOrder)
{
    const EngineMessageList* list = GetEngineMessageList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->size(), static_cast<size_t>(kBuiltinEngineMessageCount));

    std::set<std::string> names;
    auto it = list->begin();
    for (int i = 0; i < kBuiltinEngineMessageCount; ++i, ++it)
    {
        EXPECT_EQ(*it, EngineMessages::kBuiltinMessages[i]) << i;
        names.insert((*it)->name);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kBuiltinEngineMessageCount));
    EXPECT_STREQ(list->front()->name, "OnTriggerEnter");
    EXPECT_STREQ(EngineMessages::kBuiltinMessages[kBuiltinEngineMessageCount - 1]->name, "OnMeshFilterChanged");
}

TEST(EngineMessages, RecordsCarryTheirParameterTypesAndOptions)
{
    struct Expected
    {
        const EngineMessage& message;
        const TypeRecord* parameterType;
        const char* scriptParameterTypeName;
        int options;
    };
    const TypeRecord* const kInt = MessageArgumentType(kMessageArgumentInt);
    const Expected kCases[] = {
        {EngineMessages::OnTriggerEnter, TypeOf<Collider>(), nullptr, 1},
        {EngineMessages::OnCollisionStay, MessageArgumentType(kMessageArgumentCollision), nullptr, 1},
        {EngineMessages::OnCollisionEnter2D, MessageArgumentType(kMessageArgumentCollision2D), nullptr, 1},
        {EngineMessages::OnTriggerExit2D, TypeOf<Collider2D>(), nullptr, 1},
        {EngineMessages::OnJointBreak2D, GetUnregisteredJoint2DTypeRecord(), nullptr, 1},
        {EngineMessages::OnJointBreak, MessageArgumentType(kMessageArgumentFloat), nullptr, 1},
        {EngineMessages::OnTransformChanged, kInt, nullptr, 0},
        {EngineMessages::OnTransformChildrenChanged, nullptr, nullptr, 1},
        {EngineMessages::OnParticleCollision, TypeOf<GameObject>(), nullptr, 1},
        {EngineMessages::OnDidModifyMeshValidity, nullptr, nullptr, 0},
        {EngineMessages::OnDidModifyMeshDelete, TypeOf<Mesh>(), nullptr, 0},
        {EngineMessages::OnLayersChanged, nullptr, nullptr, 0},
        {EngineMessages::OnDestroyedComponent, nullptr, nullptr, 2},
        {EngineMessages::OnDidRemoveComponent, TypeOf<Tavix::Component>(), nullptr, 0},
        {EngineMessages::OnPreRender, nullptr, nullptr, 5},
        {EngineMessages::OnControllerColliderHit, MessageArgumentType(kMessageArgumentVortanObject), nullptr, 1},
        {EngineMessages::OnAnimatorMove, nullptr, nullptr, 5},
        {EngineMessages::OnAnimatorMoveBuiltin, MessageArgumentType(kMessageArgumentRootMotionData), nullptr, 0},
        {EngineMessages::OnAnimatorIK, kInt, nullptr, 5},
        {EngineMessages::OnPlayerConnected, kInt, "NetworkPlayer", 1},
        {EngineMessages::OnConnectedToServer, nullptr, nullptr, 1},
        {EngineMessages::OnDisconnectedFromServer, kInt, "NetworkDisconnection", 1},
        {EngineMessages::OnFailedToConnectToMasterServer, kInt, "NetworkConnectionError", 1},
        {EngineMessages::OnDisconnectedFromMasterServer, kInt, "NetworkDisconnection", 1},
        {EngineMessages::OnMasterServerEvent, kInt, "MasterServerEvent", 1},
        {EngineMessages::OnLevelWasLoaded, kInt, nullptr, 1},
        {EngineMessages::OnApplicationFocus, MessageArgumentType(kMessageArgumentBool), nullptr, 1},
        {EngineMessages::OnTerrainChanged, kInt, "TerrainChangedFlags", 1},
        {EngineMessages::OnDidVelocityChange, MessageArgumentType(kMessageArgumentVector3f), nullptr, 4},
        {EngineMessages::OnChangeAudioMixerFloat, MessageArgumentType(kMessageArgumentAudioMixerLiveUpdateFloat),
         nullptr, 0},
        {EngineMessages::OnChangeAudioMixerBypassSingleEffect,
         MessageArgumentType(kMessageArgumentAudioMixerLiveUpdateBool), nullptr, 0},
        {EngineMessages::OnMovieEvent, kInt, nullptr, 1},
        {EngineMessages::OnSetPolygon2D, MessageArgumentType(kMessageArgumentPolygon2D), nullptr, 0},
        {EngineMessages::OnMeshFilterChanged, nullptr, nullptr, 0},
    };
    for (const Expected& expected : kCases)
    {
        SCOPED_TRACE(expected.message.name);
        EXPECT_EQ(expected.message.parameterType, expected.parameterType);
        if (expected.scriptParameterTypeName == nullptr)
            EXPECT_EQ(expected.message.scriptParameterTypeName, nullptr);
        else
            EXPECT_STREQ(expected.message.scriptParameterTypeName, expected.scriptParameterTypeName);
        EXPECT_EQ(expected.message.options, expected.options);
    }

    const TypeRecord* joint = GetUnregisteredJoint2DTypeRecord();
    EXPECT_STREQ(joint->className, "[UNREGISTERED]");
    EXPECT_EQ(joint->classID, -1);
    EXPECT_EQ(joint->base, nullptr);
    EXPECT_EQ(joint->factory, nullptr);
}

TEST_F(MessageTable, BuiltinMessagesTakeIdsInNameOrderExceptTheUndispatchedOne)
{
    m_Table.BuildMessages(*GetEngineMessageList(), m_Registry, &m_Object);
    ASSERT_EQ(m_Table.GetMessageEntryCount(), 70);

    struct ExpectedID
    {
        const EngineMessage& message;
        int id;
    };
    const ExpectedID kCases[] = {
        {EngineMessages::ForceRecreateCollider, 0}, {EngineMessages::OnAnimatorIK, 1},
        {EngineMessages::OnAnimatorMove, 2},        {EngineMessages::OnAnimatorMoveBuiltin, 3},
        {EngineMessages::OnApplicationFocus, 4},    {EngineMessages::OnApplicationPause, 5},
        {EngineMessages::OnApplicationQuit, 6},     {EngineMessages::OnTriggerStay2D, 68},
        {EngineMessages::OnWillRenderObject, 69},   {EngineMessages::OnDestroyedComponent, -1},
    };
    for (const ExpectedID& expected : kCases)
        EXPECT_EQ(expected.message.messageId, expected.id) << expected.message.name;

    // Every other id follows the byte order of the names, and the table agrees with the records.
    for (int id = 1; id < m_Table.GetMessageEntryCount(); ++id)
        EXPECT_LT(std::strcmp(m_Table.GetMessageName(id - 1), m_Table.GetMessageName(id)), 0) << id;
    for (EngineMessage* message : EngineMessages::kBuiltinMessages)
    {
        EXPECT_EQ(m_Table.FindMessageID(message->name), message->messageId) << message->name;
        if (message->messageId < 0)
            continue;
        const EngineMessage entry = m_Table.GetMessageEntry(message->messageId);
        EXPECT_STREQ(entry.name, message->name);
        EXPECT_EQ(entry.messageId, message->messageId);
        EXPECT_EQ(entry.parameterType, message->parameterType);
        EXPECT_EQ(entry.options, message->options);
        EXPECT_EQ(m_Table.GetMessageParameterType(message->messageId), message->parameterType);
    }
}

TEST_F(MessageTable, LookupsOutsideTheIdsAnswerNothing)
{
    m_Table.BuildMessages(*GetEngineMessageList(), m_Registry, &m_Object);
    for (int id : {-1, 70, 1000})
    {
        EXPECT_EQ(m_Table.GetMessageName(id), nullptr) << id;
        EXPECT_EQ(m_Table.GetMessageParameterType(id), nullptr) << id;
        const EngineMessage entry = m_Table.GetMessageEntry(id);
        EXPECT_EQ(entry.name, nullptr) << id;
        EXPECT_EQ(entry.messageId, -1) << id;
    }
    EXPECT_EQ(m_Table.FindMessageID("OnDestroyedComponent"), -1);
    EXPECT_EQ(m_Table.FindMessageID("OnNothing"), -1);
    EXPECT_EQ(m_Table.FindMessageID(nullptr), -1);
}

TEST_F(MessageTable, RecordsOfOneNameShareTheFirstDefinitionAndConflictsAreReported)
{
    EngineMessage alpha = {"OnAlpha", nullptr, -1, &m_Int, kMessageSendToScripts};
    EngineMessage alphaOtherType = {"OnAlpha", nullptr, -1, &m_Float, kMessageSendToScripts};
    EngineMessage beta = {"OnBeta", "NetworkPlayer", -1, &m_Int, kMessageNone};
    EngineMessage betaOtherScriptType = {"OnBeta", "NetworkDisconnection", -1, &m_Int, kMessageNone};
    EngineMessage gamma = {"OnGamma", nullptr, -1, nullptr, kMessageNone};
    EngineMessage gammaOtherOptions = {"OnGamma", nullptr, -1, nullptr, kMessageSendToScripts};
    EngineMessage gammaAgreeing = {"OnGamma", nullptr, -1, nullptr, kMessageNone};
    EngineMessage hidden = {"OnAaaHidden", nullptr, -1, nullptr, kMessageNotDispatched};
    EngineMessageList list = MakeList();
    for (EngineMessage* message :
         {&gamma, &alpha, &hidden, &beta, &alphaOtherType, &gammaOtherOptions, &betaOtherScriptType, &gammaAgreeing})
        list.push_back(message);

    ConsoleCapture quiet; // the errors are checked below, not printed
    LogCapture log;
    m_Table.BuildMessages(list, m_Registry, &m_Object);

    const std::string kDefinitions =
        " The parameter of one message has to be the same across all definitions of that message.";
    EXPECT_EQ(
        log.CountContaining("There are conflicting definitions of the message: OnAlpha." + kDefinitions, kLogTypeError),
        1u);
    EXPECT_EQ(
        log.CountContaining("There are conflicting definitions of the message: OnBeta." + kDefinitions, kLogTypeError),
        1u);
    EXPECT_EQ(log.CountContaining("There are conflicting options of the message: OnGamma", kLogTypeError), 1u);
    EXPECT_EQ(log.Count(), 3u);

    ASSERT_EQ(m_Table.GetMessageEntryCount(), 3);
    EXPECT_EQ(alpha.messageId, 0);
    EXPECT_EQ(alphaOtherType.messageId, 0);
    EXPECT_EQ(beta.messageId, 1);
    EXPECT_EQ(betaOtherScriptType.messageId, 1);
    EXPECT_EQ(gamma.messageId, 2);
    EXPECT_EQ(gammaOtherOptions.messageId, 2);
    EXPECT_EQ(hidden.messageId, -1);
    EXPECT_EQ(m_Table.GetMessageParameterType(0), &m_Int);
    EXPECT_STREQ(m_Table.GetMessageEntry(1).scriptParameterTypeName, "NetworkPlayer");
    EXPECT_EQ(m_Table.GetMessageEntry(2).options, kMessageNone);
}
} // namespace
