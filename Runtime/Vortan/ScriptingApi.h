#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The wrapper layer: engine code reaches the script runtime only through these functions. Each one
// forwards to the runtime operation of the same role unless its comment says more. No state, no
// locks: any thread attached to the runtime may call them. A null handle where a valid one is expected
// is the caller's error, except where a comment defines null.

// --- Methods --------------------------------------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethod* method);
ScriptingClass* ScriptingMethodGetClass(ScriptingMethod* method); // the declaring class
bool ScriptingMethodIsInstance(ScriptingMethod* method);          // true when not static
int ScriptingMethodGetParamCount(ScriptingMethod* method);
ScriptingType* ScriptingMethodGetParamType(ScriptingMethod* method, int index);
ScriptingType* ScriptingMethodGetReturnType(ScriptingMethod* method);
bool ScriptingMethodHasAttribute(ScriptingMethod* method, ScriptingClass* attributeClass);
// The override of method for the object's class.
ScriptingMethod* ScriptingObjectGetVirtualMethod(ScriptingObject* object, ScriptingMethod* method);
// The per-frame call of a parameterless void instance method, chosen once; null when the method needs
// the generic invoke. Called as call(instance, method, behaviourID): an exception is logged inside,
// as the invoke path logs it.
using ScriptingDirectCall = void (*)(void* instance, void* method, int32_t behaviourID);
ScriptingDirectCall ScriptingMethodGetDirectCall(ScriptingMethod* method);

// --- Classes --------------------------------------------------------------------------------------
ScriptingClass* ScriptingClassFromName(ScriptingImage* image, const char* namespaze, const char* name);
const char* ScriptingClassGetName(ScriptingClass* klass);
const char* ScriptingClassGetNamespace(ScriptingClass* klass);
ScriptingClass* ScriptingClassGetParent(ScriptingClass* klass);
ScriptingClass* ScriptingClassGetDeclaringType(ScriptingClass* klass);
bool ScriptingClassIsSubclassOf(ScriptingClass* klass, ScriptingClass* other); // interfaces counted
bool ScriptingClassHasParent(ScriptingClass* klass, ScriptingClass* other);    // base chain only
// Grows with every class registered and every class attribute added: what is learnt of a class may be
// kept while it stays.
uint64_t ScriptingMetadataGeneration();
bool ScriptingClassIsValueType(ScriptingClass* klass);
bool ScriptingClassIsEnum(ScriptingClass* klass);
bool ScriptingClassIsAbstract(ScriptingClass* klass);
bool ScriptingClassIsInterface(ScriptingClass* klass);
bool ScriptingClassIsGeneric(ScriptingClass* klass);  // a generic definition
bool ScriptingClassIsInflated(ScriptingClass* klass); // a constructed generic class
uint32_t ScriptingClassGetFlags(ScriptingClass* klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClass* klass); // header included
ScriptingType* ScriptingClassGetType(ScriptingClass* klass);
// Null for a null class or a class without a type descriptor.
ScriptingSystemType* ScriptingClassGetSystemType(ScriptingClass* klass);
ScriptingClass* ScriptingClassFromSystemType(ScriptingSystemType* type); // null for null
ScriptingClass* ScriptingClassFromType(ScriptingType* type);
ScriptingImage* ScriptingClassGetImage(ScriptingClass* klass);
const char* ScriptingClassGetAssemblyName(ScriptingClass* klass);
ScriptingType* ScriptingClassGetEnumBaseType(ScriptingClass* klass);
ScriptingField* ScriptingClassGetFieldByName(ScriptingClass* klass, const char* name); // bases searched too
bool ScriptingClassHasAttribute(ScriptingClass* klass, ScriptingClass* attributeClass);
// The class's own attribute at index (declaration order) and its constructor arguments; null past the
// last. Execution order, required components and display masks are read this way.
using ScriptingAttributeArgument = VortanAttributeArgument;
inline ScriptingClass* ScriptingClassGetAttribute(ScriptingClass* klass, int index,
                                                  const ScriptingAttributeArgument** arguments, int* argumentCount)
{
    return VortanApiClassGetAttribute(klass, index, arguments, argumentCount);
}
inline ScriptingClass* ScriptingFieldGetAttribute(ScriptingField* field, int index,
                                                  const ScriptingAttributeArgument** arguments, int* argumentCount)
{
    return VortanApiFieldGetAttribute(field, index, arguments, argumentCount);
}
int32_t ScriptingClassArrayElementSize(ScriptingClass* klass);
// Append the class's own methods, fields or nested classes in the runtime's iterator order.
void ScriptingClassGetMethods(ScriptingClass* klass, dynamic_array<ScriptingMethod*>& result);
void ScriptingClassGetFields(ScriptingClass* klass, dynamic_array<ScriptingField*>& result);
void ScriptingClassGetNestedTypes(ScriptingClass* klass, dynamic_array<ScriptingClass*>& result);

// --- Fields and types -----------------------------------------------------------------------------
const char* ScriptingFieldGetName(ScriptingField* field);
uint32_t ScriptingFieldGetFlags(ScriptingField* field);
ScriptingClass* ScriptingFieldGetParent(ScriptingField* field);
int32_t ScriptingFieldGetOffset(ScriptingField* field); // header included
ScriptingType* ScriptingFieldGetType(ScriptingField* field);
bool ScriptingFieldHasAttribute(ScriptingField* field, ScriptingClass* attributeClass);
int32_t ScriptingTypeGetTypeCode(ScriptingType* type);
ScriptingClass* ScriptingTypeGetClassOrElementClass(ScriptingType* type);
// The full name, allocated by the runtime: release it with ScriptingFree.
char* ScriptingTypeGetName(ScriptingType* type);

// --- Objects --------------------------------------------------------------------------------------
ScriptingObject* ScriptingObjectNew(ScriptingClass* klass); // no constructor runs
ScriptingObject* ScriptingObjectNewOrNull(ScriptingClass* klass); // null for a null class
// Runs the parameterless constructor; an exception is swallowed.
void ScriptingObjectInit(ScriptingObject* object);
// The same; an exception lands in *exception (null when none).
void ScriptingObjectInitWithException(ScriptingObject* object, ScriptingException** exception);
ScriptingClass* ScriptingObjectGetClass(ScriptingObject* object);
ScriptingObject* ScriptingValueBox(ScriptingClass* klass, const void* value);
void* ScriptingObjectUnbox(ScriptingObject* box); // box + 16

// --- Arrays ---------------------------------------------------------------------------------------
ScriptingClass* ScriptingArrayClassGet(ScriptingClass* elementClass, uint32_t rank);
// A one-dimensional array; elementSize is not used (the runtime knows it from the class).
ScriptingArray* ScriptingArrayNew(ScriptingClass* elementClass, int elementSize, uintptr_t length);
uint32_t ScriptingArrayLength(ScriptingArray* array);
uint32_t ScriptingArrayLengthSafe(ScriptingArray* array); // 0 for null
int32_t ScriptingArrayElementSize(ScriptingClass* arrayClass);

// Element addresses, computed without the runtime and without bounds checks.
inline void* ScriptingArrayElementPtr(ScriptingArray* array, size_t index, size_t elementSize)
{
    return reinterpret_cast<unsigned char*>(array) + kVortanArrayDataOffset + index * elementSize;
}
inline ScriptingObject** ScriptingArrayElementRefPtr(ScriptingArray* array, size_t index)
{
    return static_cast<ScriptingObject**>(ScriptingArrayElementPtr(array, index, sizeof(ScriptingObject*)));
}
inline void ScriptingArraySetRef(ScriptingArray* array, size_t index, ScriptingObject* value)
{
    *ScriptingArrayElementRefPtr(array, index) = value;
}
inline ScriptingObject* ScriptingArrayGetRef(ScriptingArray* array, size_t index)
{
    return *ScriptingArrayElementRefPtr(array, index);
}

// --- Strings --------------------------------------------------------------------------------------
ScriptingString* ScriptingStringNew(const char* utf8);                           // zero-terminated
ScriptingString* ScriptingStringNewLen(const char* utf8, uint32_t byteLength);
// Null gives an empty string. Strings below 500 characters convert without the allocator.
core::string ScriptingStringToUtf8(ScriptingString* string);
// The forms the bindings use for string parameters: the address of a managed-string variable.
core::string ScriptingStringVarToUtf8(ScriptingString* const* variable);
bool ScriptingStringVarIsNull(ScriptingString* const* variable);
const uint16_t* ScriptingStringChars(ScriptingString* const* variable); // no null check

// --- Images, domain, threads, memory ----------------------------------------------------------------
ScriptingImage* ScriptingGetCorlib();
ScriptingDomain* ScriptingDomainGet();
ScriptingThread* ScriptingThreadCurrent(); // null when the calling thread is not attached
// Registers the calling thread (and with the collector); an attached thread gets its thread object.
ScriptingThread* ScriptingThreadAttach(ScriptingDomain* domain);
void ScriptingThreadDetach(ScriptingThread* thread); // only the thread itself may detach
void ScriptingFree(void* memory);                    // what the runtime allocated for the caller

// --- Garbage collector (the handles are in ScriptingGCHandle.h) ---------------------------------------
void ScriptingGCCollect();
int ScriptingGCQueryZero(); // always 0; its caller collects afterwards

using ScriptingLivenessState = VortanLivenessState;
using ScriptingLivenessReport = VortanLivenessReport;
using ScriptingLivenessHook = VortanLivenessHook;
// A reachability walk reporting live objects of the filter class in batches of at most maxCount.
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClass* filter, int maxCount, ScriptingLivenessReport report,
                                               void* userData, ScriptingLivenessHook onWorldStop,
                                               ScriptingLivenessHook onWorldStart);
void ScriptingLivenessFromRoot(ScriptingObject* root, ScriptingLivenessState* state);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessEnd(ScriptingLivenessState* state); // reports the last batch and frees the state

// --- Internal calls ---------------------------------------------------------------------------------
// name: "TavixEngine.Camera::get_depth()" with or without the parameter list. Usable before the runtime
// starts; a name added again replaces its function.
using ScriptingInternalCallFunction = VortanInternalCallFunction;
void ScriptingAddInternalCall(const char* name, ScriptingInternalCallFunction function);

// --- Conversions and hooks ----------------------------------------------------------------------------
inline ScriptingMethod* ScriptingMethodToRuntimeMethod(ScriptingMethod* method) { return method; }
inline ScriptingObject* ScriptingTypeObjectToObject(ScriptingSystemType* type) { return type; }
inline void ScriptingSetMainThreadHook(uint64_t /*threadId*/) {}
inline void ScriptingConstructingObjectHook(ScriptingObject* /*object*/) {}
template <class T>
inline void ScriptingOutAssign(T* variable, T value)
{
    *variable = value;
}
