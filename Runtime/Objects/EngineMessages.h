#pragma once

#include <cstdint>
#include <list>

#include "Runtime/Foundation/Memory/LabelAllocator.h"

struct TypeRecord;

// Option bits of an engine message.
enum EngineMessageOptions : int32_t
{
    kMessageNone = 0,
    kMessageSendToScripts = 1,      // script behaviours receive it (through their default callback)
    kMessageNotDispatched = 2,      // no id, no entry in the dispatch tables
    kMessageOnlyEnabledScripts = 4, // script behaviours receive it only while enabled
};

// One named notification with at most one typed argument; one static record per message. The id is
// -1 until MessageDispatchTable::BuildMessages assigns it.
struct EngineMessage
{
    const char* name;
    // For an int argument that stands for a script-side type ("NetworkPlayer"): that type's name.
    const char* scriptParameterTypeName;
    int32_t messageId;
    const TypeRecord* parameterType; // null: no argument
    int32_t options;

    bool IsValid() const { return messageId >= 0; }
};

// The registered messages: the built-in ones, appended by the object model's init callback in the
// order below, and any a module adds. Nodes live under the label Permanent.
using EngineMessageList = std::list<EngineMessage*, LabelAllocator<EngineMessage*>>;

// The process list: exists between the runtime's init and cleanup callbacks (null outside).
// Main thread only; records must outlive the list.
EngineMessageList* GetEngineMessageList();
// Appends a record to the process list; refused with an error outside the list's lifetime. Used by
// modules that define messages of their own, before MessageDispatchTable::BuildMessages.
bool RegisterEngineMessage(EngineMessage& message);

// The built-in messages in registration order: name, parameter type, script parameter type name,
// options. Parameter types name a class or a message-argument pseudo type; None is no argument;
// Joint2D is the two-dimensional joint class, not part of this build.
#define TAVIX_ENGINE_MESSAGE_LIST(X)                                                                          \
    X(OnTriggerEnter, Collider, nullptr, kMessageSendToScripts)                                              \
    X(OnTriggerExit, Collider, nullptr, kMessageSendToScripts)                                               \
    X(OnTriggerStay, Collider, nullptr, kMessageSendToScripts)                                               \
    X(OnCollisionEnter, Collision, nullptr, kMessageSendToScripts)                                           \
    X(OnCollisionExit, Collision, nullptr, kMessageSendToScripts)                                            \
    X(OnCollisionStay, Collision, nullptr, kMessageSendToScripts)                                            \
    X(OnCollisionEnter2D, Collision2D, nullptr, kMessageSendToScripts)                                       \
    X(OnCollisionExit2D, Collision2D, nullptr, kMessageSendToScripts)                                        \
    X(OnCollisionStay2D, Collision2D, nullptr, kMessageSendToScripts)                                        \
    X(OnTriggerEnter2D, Collider2D, nullptr, kMessageSendToScripts)                                          \
    X(OnTriggerExit2D, Collider2D, nullptr, kMessageSendToScripts)                                           \
    X(OnTriggerStay2D, Collider2D, nullptr, kMessageSendToScripts)                                           \
    X(OnJointBreak2D, Joint2D, nullptr, kMessageSendToScripts)                                               \
    X(OnJointBreak, float, nullptr, kMessageSendToScripts)                                                   \
    X(OnTransformChanged, int, nullptr, kMessageNone)                                                        \
    X(OnBeforeTransformParentChanged, None, nullptr, kMessageSendToScripts)                                  \
    X(OnTransformParentChanged, None, nullptr, kMessageSendToScripts)                                        \
    X(OnTransformChildrenChanged, None, nullptr, kMessageSendToScripts)                                      \
    X(OnParticleCollision, GameObject, nullptr, kMessageSendToScripts)                                       \
    X(OnParticleTrigger, None, nullptr, kMessageSendToScripts)                                               \
    X(OnDidModifyMeshValidity, None, nullptr, kMessageNone)                                                  \
    X(OnDidModifyMeshDelete, Mesh, nullptr, kMessageNone)                                                    \
    X(OnDidModifyMeshBounds, None, nullptr, kMessageNone)                                                    \
    X(OnDidModifyMesh, None, nullptr, kMessageNone)                                                          \
    X(OnLayersChanged, None, nullptr, kMessageNone)                                                          \
    X(OnDestroyedComponent, None, nullptr, kMessageNotDispatched)                                            \
    X(OnDidAddComponent, Component, nullptr, kMessageNone)                                                   \
    X(OnDidRemoveComponent, Component, nullptr, kMessageNone)                                                \
    X(OnBecameVisible, None, nullptr, kMessageSendToScripts)                                                 \
    X(OnBecameInvisible, None, nullptr, kMessageSendToScripts)                                               \
    X(OnWillRenderObject, None, nullptr, kMessageSendToScripts | kMessageOnlyEnabledScripts)                 \
    X(OnPreCull, None, nullptr, kMessageSendToScripts | kMessageOnlyEnabledScripts)                          \
    X(OnPostRender, None, nullptr, kMessageSendToScripts | kMessageOnlyEnabledScripts)                       \
    X(OnPreRender, None, nullptr, kMessageSendToScripts | kMessageOnlyEnabledScripts)                        \
    X(OnControllerColliderHit, VortanObject, nullptr, kMessageSendToScripts)                                 \
    X(OnAnimatorMove, None, nullptr, kMessageSendToScripts | kMessageOnlyEnabledScripts)                     \
    X(OnAnimatorMoveBuiltin, RootMotionData, nullptr, kMessageNone)                                          \
    X(OnAnimatorIK, int, nullptr, kMessageSendToScripts | kMessageOnlyEnabledScripts)                        \
    X(ForceRecreateCollider, None, nullptr, kMessageNone)                                                    \
    X(OnServerInitialized, int, "NetworkPlayer", kMessageSendToScripts)                                      \
    X(OnPlayerConnected, int, "NetworkPlayer", kMessageSendToScripts)                                        \
    X(OnConnectedToServer, None, nullptr, kMessageSendToScripts)                                             \
    X(OnPlayerDisconnected, int, "NetworkPlayer", kMessageSendToScripts)                                     \
    X(OnDisconnectedFromServer, int, "NetworkDisconnection", kMessageSendToScripts)                          \
    X(OnFailedToConnect, int, "NetworkConnectionError", kMessageSendToScripts)                               \
    X(OnFailedToConnectToMasterServer, int, "NetworkConnectionError", kMessageSendToScripts)                 \
    X(OnDisconnectedFromMasterServer, int, "NetworkDisconnection", kMessageSendToScripts)                    \
    X(OnMasterServerEvent, int, "MasterServerEvent", kMessageSendToScripts)                                  \
    X(OnLevelWasLoaded, int, nullptr, kMessageSendToScripts)                                                 \
    X(OnApplicationPause, bool, nullptr, kMessageSendToScripts)                                              \
    X(OnApplicationFocus, bool, nullptr, kMessageSendToScripts)                                              \
    X(OnApplicationQuit, None, nullptr, kMessageSendToScripts)                                               \
    X(OnTerrainChanged, int, "TerrainChangedFlags", kMessageSendToScripts)                                   \
    X(OnDidModifyAnimatorController, None, nullptr, kMessageNone)                                            \
    X(OnDidModifyMotion, None, nullptr, kMessageNone)                                                        \
    X(OnDidDeleteMotion, None, nullptr, kMessageNone)                                                        \
    X(OnDidVelocityChange, Vector3f, nullptr, kMessageOnlyEnabledScripts)                                    \
    X(OnDidModifyAvatar, None, nullptr, kMessageNone)                                                        \
    X(OnRectTransformRemoved, None, nullptr, kMessageSendToScripts)                                          \
    X(OnDidModifyAudioMixer, None, nullptr, kMessageNone)                                                    \
    X(OnChangeAudioMixerFloat, AudioMixerLiveUpdateFloat, nullptr, kMessageNone)                             \
    X(OnChangeAudioMixerMute, AudioMixerLiveUpdateBool, nullptr, kMessageNone)                               \
    X(OnChangeAudioMixerSolo, AudioMixerLiveUpdateBool, nullptr, kMessageNone)                               \
    X(OnChangeAudioMixerBypassGroupEffects, AudioMixerLiveUpdateBool, nullptr, kMessageNone)                 \
    X(OnChangeAudioMixerBypassSingleEffect, AudioMixerLiveUpdateBool, nullptr, kMessageNone)                 \
    X(OnRectTransformDimensionsChange, None, nullptr, kMessageSendToScripts)                                 \
    X(OnMovieEvent, int, nullptr, kMessageSendToScripts)                                                     \
    X(OnCanvasGroupChanged, None, nullptr, kMessageSendToScripts)                                            \
    X(OnCanvasHierarchyChanged, None, nullptr, kMessageSendToScripts)                                        \
    X(OnSetPolygon2D, Polygon2D, nullptr, kMessageNone)                                                      \
    X(OnMeshFilterChanged, None, nullptr, kMessageNone)

constexpr int kBuiltinEngineMessageCount = 71;

// The built-in records: EngineMessages::OnLayersChanged and so on.
namespace EngineMessages
{
#define TAVIX_DECLARE_ENGINE_MESSAGE(Name, ParameterType, ScriptParameterType, Options) extern EngineMessage Name;
TAVIX_ENGINE_MESSAGE_LIST(TAVIX_DECLARE_ENGINE_MESSAGE)
#undef TAVIX_DECLARE_ENGINE_MESSAGE

// The built-in records in registration order.
extern EngineMessage* const kBuiltinMessages[kBuiltinEngineMessageCount];
} // namespace EngineMessages

// The record of the two-dimensional joint class, which this build does not contain: named
// "[UNREGISTERED]", ClassID -1, never numbered. "OnJointBreak2D" names it as its parameter type.
const TypeRecord* GetUnregisteredJoint2DTypeRecord();
