#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class Animator;
class VortanBehaviour;

// Delivering one message of the state machine to the script behaviours of a state or sub-state
// machine: the id picks the script method slot, the controller's description picks the behaviours,
// and every call is checked again against what the previous one may have destroyed.
namespace gaitmor
{
enum StateMachineMessageId : int32_t
{
    kMessageStateEnter = 1,
    kMessageStateExit = 2,
    kMessageStateUpdate = 4,
    kMessageStateMove = 8,
    kMessageStateIK = 16,
    kMessageStateMachineEnter = 32,
    kMessageStateMachineExit = 64,
    kNoStateMessages = 128, // a mask that sends nothing
};

// The base argument counts; a method with one parameter more also gets the controller playable.
constexpr int kStateMessageArgumentCount = 3;
constexpr int kStateMachineMessageArgumentCount = 2;

// The script method slot of a message id, -1 for any other value (combinations included).
int StateMachineMessageMethodSlot(int32_t messageId);
// Names slots 22..28 after the seven messages, each method allowed its base form or the one with the
// controller; idempotent.
void RegisterStateMachineMessageSlots();

// What the controller playable tells the dispatcher; the operations in slot order.
class IStateMachineBehaviourSender
{
public:
    virtual bool HasController() const = 0;
    virtual bool HasStateMachineBehaviours() const = 0;
    virtual const dynamic_array<PPtr<VortanBehaviour>>* GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const = 0;

protected:
    ~IStateMachineBehaviourSender() = default;
};

struct BehaviourSenderRecord
{
    Animator* animator = nullptr;
    Playable* controllerPlayable = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
};

// The animator's record of one state as scripts receive it (36 bytes, by value).
struct AnimatorStateInfoRecord
{
    int32_t nameHash = 0;
    int32_t pathHash = 0;
    int32_t fullPathHash = 0;
    float normalizedTime = 0.0f;
    float length = 0.0f;
    float speed = 0.0f;
    float speedMultiplier = 0.0f;
    int32_t tagHash = 0;
    int32_t loop = 0;
};
static_assert(sizeof(AnimatorStateInfoRecord) == 36, "scripts read 36 bytes");

// Key {info.fullPathHash, layerIndex}; true when at least one call returned without an exception.
bool SendStateMessage(const BehaviourSenderRecord* record, const AnimatorStateInfoRecord& info, int32_t layerIndex,
                      int32_t messageId);
bool SendStateMachineMessage(const BehaviourSenderRecord* record, uint32_t stateMachinePathHash, int32_t layerIndex,
                             int32_t messageId);
// False once the sender has lost its controller (a behaviour removed it).
bool IsSenderValid(const BehaviourSenderRecord* record);
} // namespace gaitmor
