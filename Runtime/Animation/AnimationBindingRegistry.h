#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ScriptingTypes.h"

class Object;
class Transform;
class TypeTree;
class VortanBehaviour;

// What a curve drives once bound. Transform kinds 1-4, property kinds 5-9; any other value is the
// custom binding type whose IAnimationBinding reads and writes the value.
enum BoundCurveKind : int32_t
{
    kBoundCurveUnbound = 0,
    kBoundCurvePosition = 1,
    kBoundCurveRotation = 2,
    kBoundCurveScale = 3,
    kBoundCurveEuler = 4,
    kBoundCurveFloatField = 5,
    kBoundCurveBoolField = 6,
    kBoundCurveActiveState = 7,
    kBoundCurveHumanMuscle = 8,
    kBoundCurveObjectReference = 9,
};

// One resolved curve. For a custom binding `index` is the binding's own property index (what the
// binding answered from GetBindingType), else unused. A zeroed record is unbound.
struct BoundCurve
{
    void* valuePtr = nullptr;
    int32_t kind = kBoundCurveUnbound;
    int32_t index = -1;
    IAnimationBinding* binding = nullptr;
    Object* target = nullptr;

    BoundProperty Property() const { return BoundProperty{index, target}; }
};
static_assert(sizeof(BoundCurve) == 32, "the controller bindings block carves 32 bytes per curve");

// A field the type tree offers for animation: the CRC-32 of its dotted path, its byte offset (in the
// native object, or in the script instance for script fields), its kind (5, 6 or 9) and, for kind 9,
// the class id of the referenced engine class.
struct PropertyEntry
{
    uint32_t hash;
    int32_t offset;
    int32_t kind;
    int32_t classID;
};

// One class's animatable fields sorted by hash (unsigned); one allocation, entries after the header.
struct PropertyTable
{
    ScriptingClass* scriptClass; // null for a native class
    int32_t classID;
    uint64_t count;
    PropertyEntry* entries;
};

constexpr int kNativePropertyTableCount = 364;
// A field whose meta flags carry this is never animated.
constexpr uint32_t kDontAnimateFlag = 0x800000;
// A "UInt8" field with this flag is a bool.
constexpr uint32_t kTreatByteAsBoolean = 0x100;
// Set on a type tree node's byte offset when it lies in the script instance, not the native object.
constexpr uint32_t kScriptFieldOffsetBit = 0x80000000u;
// A float drives a bool or an active state as true outside this band around 0.
constexpr float kBoundBoolThreshold = 0.001f;

struct AnimationBindingRegistry
{
    struct ClassBinding
    {
        int32_t classID;
        int32_t bindingType;
    };
    dynamic_array<ClassBinding> classBindings;
    dynamic_array<IAnimationBinding*> bindings;  // kMaxAnimationBindingTypes slots
    dynamic_array<PropertyTable*> classTables;    // kNativePropertyTableCount slots
    dynamic_array<PropertyTable*> scriptTables;
    uint32_t activeAttributeHash = 0;
};

// The registry lives from its creation (the module start, or the first registration of a class's
// binding, whichever comes first: classes register in their own start-up) to its destruction.
AnimationBindingRegistry* GetAnimationBindingRegistry();
AnimationBindingRegistry& CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
// Drops the script tables: a reloaded script class may have moved its fields. On the script method
// cache reset list.
void ClearScriptPropertyTables();

void RegisterClassBinding(AnimationBindingRegistry& registry, int32_t classID, int32_t bindingType, IAnimationBinding* binding);

void CreateGenericBinding(const AnimationBindingRegistry& registry, const char* path, int32_t classID, int32_t scriptInstanceID,
                          const char* attribute, bool isPPtrCurve, GenericBinding& outBinding);
// Each returns the value type (kBoundValue*, a class id for object references) or -1 with the out
// record unbound.
int BindFloatCurve(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out);
int BindPPtrCurve(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out);
int BindScriptProperty(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out);
int BindNativeProperty(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out);
int BindCustomProperty(const AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out);
int BindPropertyFromTable(const PropertyTable& table, const GenericBinding& binding, Object* target, void* base, BoundCurve& out);

// The table of object's animatable fields (script fields of scriptInstance when given). Free with
// FreePropertyTable.
PropertyTable* BuildPropertyTable(int32_t classID, ScriptingObject* scriptInstance, ScriptingClass* scriptClass, Object& object);
void FreePropertyTable(PropertyTable* table);

// The behaviour's type tree with its script instance's fields (their offsets marked by
// kScriptFieldOffsetBit).
void GenerateBehaviourTypeTree(VortanBehaviour& behaviour, TypeTree& tree);

bool IsHumanoidMuscleBinding(const GenericBinding& binding);
