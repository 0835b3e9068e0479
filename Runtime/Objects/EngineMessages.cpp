/*
 * Defines the built-in message records and the process-wide list that collects them. One X-macro
 * list is expanded three times: into the records, into an array of their addresses in the same
 * order, and into a count checked at compile time. The init callback copies that array into a new
 * list, modules may then append records of their own, and the cleanup callback deletes the list.
 * The list holds pointers only, so the records live independently of it.
 */
#include "Runtime/Objects/EngineMessages.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics2D/Collider2D.h"

namespace
{
// Not registered in this build; a record of its own so that "OnJointBreak2D" names a type no class
// shares.
TypeRecord g_UnregisteredJoint2D = {
    nullptr, nullptr, "[UNREGISTERED]", "", kUndefinedClassID, -1, kUndefinedRuntimeTypeIndex, 0, 0, 0, 0};

// The parameter-type tokens of TAVIX_ENGINE_MESSAGE_LIST, as expressions.
#define TAVIX_MESSAGE_PARAMETER_None nullptr
#define TAVIX_MESSAGE_PARAMETER_Joint2D (&g_UnregisteredJoint2D)
#define TAVIX_MESSAGE_PARAMETER_Collider TypeOf<Collider>()
#define TAVIX_MESSAGE_PARAMETER_Collider2D TypeOf<Collider2D>()
#define TAVIX_MESSAGE_PARAMETER_GameObject TypeOf<GameObject>()
#define TAVIX_MESSAGE_PARAMETER_Mesh TypeOf<Mesh>()
// The token stays unqualified because it is pasted into a macro name; a list row spelled with the
// namespace would paste only its first part.
#define TAVIX_MESSAGE_PARAMETER_Component TypeOf<Tavix::Component>()
#define TAVIX_MESSAGE_PARAMETER_int MessageArgumentType(kMessageArgumentInt)
#define TAVIX_MESSAGE_PARAMETER_bool MessageArgumentType(kMessageArgumentBool)
#define TAVIX_MESSAGE_PARAMETER_float MessageArgumentType(kMessageArgumentFloat)
#define TAVIX_MESSAGE_PARAMETER_VortanObject MessageArgumentType(kMessageArgumentVortanObject)
#define TAVIX_MESSAGE_PARAMETER_Collision MessageArgumentType(kMessageArgumentCollision)
#define TAVIX_MESSAGE_PARAMETER_Vector3f MessageArgumentType(kMessageArgumentVector3f)
#define TAVIX_MESSAGE_PARAMETER_RootMotionData MessageArgumentType(kMessageArgumentRootMotionData)
#define TAVIX_MESSAGE_PARAMETER_Collision2D MessageArgumentType(kMessageArgumentCollision2D)
#define TAVIX_MESSAGE_PARAMETER_AudioMixerLiveUpdateFloat MessageArgumentType(kMessageArgumentAudioMixerLiveUpdateFloat)
#define TAVIX_MESSAGE_PARAMETER_AudioMixerLiveUpdateBool MessageArgumentType(kMessageArgumentAudioMixerLiveUpdateBool)
#define TAVIX_MESSAGE_PARAMETER_Polygon2D MessageArgumentType(kMessageArgumentPolygon2D)

// Null from constant initialisation, so a registration attempted during another unit's static
// start is refused instead of touching an unbuilt list.
EngineMessageList* g_EngineMessages = nullptr;

void CreateEngineMessageList(void*)
{
    // A repeated init keeps the existing list; replacing it would leak the old one and drop
    // messages that modules had added.
    if (g_EngineMessages != nullptr)
        return;
    g_EngineMessages =
        TAVIX_NEW(EngineMessageList, MemoryLabel::Permanent, LabelAllocator<EngineMessage*>(MemoryLabel::Permanent));
    if (g_EngineMessages == nullptr)
        return;
    // Built-ins come first, as RegisterEngineMessage refuses records until the list exists.
    for (EngineMessage* message : EngineMessages::kBuiltinMessages)
        g_EngineMessages->push_back(message);
}

void DestroyEngineMessageList(void*)
{
    TAVIX_DELETE(g_EngineMessages, MemoryLabel::Permanent);
    // Resetting to null makes later registrations fail cleanly and lets a new init build a fresh
    // list.
    g_EngineMessages = nullptr;
}

InitCleanupRegistrar s_EngineMessageListRegistrar(CreateEngineMessageList, DestroyEngineMessageList, 0);
} // namespace

namespace EngineMessages
{
// Records take their parameter types in this unit's dynamic initialisation: only the addresses of
// the types' static records are read, so the types' own units may initialise later.
#define TAVIX_DEFINE_ENGINE_MESSAGE(Name, ParameterType, ScriptParameterType, Options)                                 \
    EngineMessage Name = {#Name, ScriptParameterType, -1, TAVIX_MESSAGE_PARAMETER_##ParameterType, Options};
// For example, the OnJointBreak row becomes a record with name "OnJointBreak", id -1, the float
// argument type and kMessageSendToScripts.
TAVIX_ENGINE_MESSAGE_LIST(TAVIX_DEFINE_ENGINE_MESSAGE)
#undef TAVIX_DEFINE_ENGINE_MESSAGE

#define TAVIX_ENGINE_MESSAGE_ADDRESS(Name, ParameterType, ScriptParameterType, Options) &Name,
EngineMessage* const kBuiltinMessages[kBuiltinEngineMessageCount] = {
    TAVIX_ENGINE_MESSAGE_LIST(TAVIX_ENGINE_MESSAGE_ADDRESS)};
#undef TAVIX_ENGINE_MESSAGE_ADDRESS
} // namespace EngineMessages

#define TAVIX_COUNT_ENGINE_MESSAGE(Name, ParameterType, ScriptParameterType, Options) +1
// The sum expands to 0 +1 +1 and so on, 71 for the present rows. With fewer rows than the
// constant, the address array would still compile but end in null pointers.
static_assert(0 TAVIX_ENGINE_MESSAGE_LIST(TAVIX_COUNT_ENGINE_MESSAGE) == kBuiltinEngineMessageCount,
              "the built-in message list and its count disagree");
#undef TAVIX_COUNT_ENGINE_MESSAGE

EngineMessageList* GetEngineMessageList()
{
    return g_EngineMessages;
}

bool RegisterEngineMessage(EngineMessage& message)
{
    if (g_EngineMessages == nullptr)
    {
        ErrorString(Format("The engine message %s cannot be registered outside the runtime's lifetime.",
                           message.name != nullptr ? message.name : ""));
        return false;
    }
    // Only the address is stored and duplicates are not checked: a record registered twice is
    // listed twice.
    g_EngineMessages->push_back(&message);
    return true;
}

const TypeRecord* GetUnregisteredJoint2DTypeRecord()
{
    return &g_UnregisteredJoint2D;
}
