/*
 * Forwards the engine's scripting calls to the script runtime's API, so that other engine code
 * need not name that API. Most functions pass their arguments straight through, and a null check
 * exists only where one is written out. The rest add a little work: the class enumerations drive
 * the runtime's iterators, strings are converted to UTF-8 through a scratch buffer, and a few
 * functions give null or zero for a null input.
 */
#include "Runtime/Vortan/ScriptingApi.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

// --- Methods --------------------------------------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethod* method) { return VortanApiMethodGetName(method); }
ScriptingClass* ScriptingMethodGetClass(ScriptingMethod* method) { return VortanApiMethodGetClass(method); }
bool ScriptingMethodIsInstance(ScriptingMethod* method) { return VortanApiMethodIsInstance(method); }
int ScriptingMethodGetParamCount(ScriptingMethod* method) { return VortanApiMethodGetParamCount(method); }
ScriptingDirectCall ScriptingMethodGetDirectCall(ScriptingMethod* method)
{
    // The direct call is returned as the runtime gives it, with no check here that the method has
    // one.
    return VortanApiMethodGetDirectCall(method);
}
ScriptingType* ScriptingMethodGetParamType(ScriptingMethod* method, int index)
{
    return VortanApiMethodGetParamType(method, index);
}
ScriptingType* ScriptingMethodGetReturnType(ScriptingMethod* method) { return VortanApiMethodGetReturnType(method); }
bool ScriptingMethodHasAttribute(ScriptingMethod* method, ScriptingClass* attributeClass)
{
    return VortanApiMethodHasAttribute(method, attributeClass);
}
ScriptingMethod* ScriptingObjectGetVirtualMethod(ScriptingObject* object, ScriptingMethod* method)
{
    return VortanApiObjectGetVirtualMethod(object, method);
}

// --- Classes --------------------------------------------------------------------------------------
ScriptingClass* ScriptingClassFromName(ScriptingImage* image, const char* namespaze, const char* name)
{
    return VortanApiClassFromName(image, namespaze, name);
}
const char* ScriptingClassGetName(ScriptingClass* klass) { return VortanApiClassGetName(klass); }
const char* ScriptingClassGetNamespace(ScriptingClass* klass) { return VortanApiClassGetNamespace(klass); }
ScriptingClass* ScriptingClassGetParent(ScriptingClass* klass) { return VortanApiClassGetParent(klass); }
ScriptingClass* ScriptingClassGetDeclaringType(ScriptingClass* klass) { return VortanApiClassGetDeclaringType(klass); }
// Makes the same runtime call as ScriptingClassHasParent and differs only in the last flag, which
// is true here and false there. The two are not interchangeable.
bool ScriptingClassIsSubclassOf(ScriptingClass* klass, ScriptingClass* other)
{
    return VortanApiClassIsSubclassOf(klass, other, true);
}

uint64_t ScriptingMetadataGeneration()
{
    return VortanMetadataGeneration();
}

bool ScriptingClassHasParent(ScriptingClass* klass, ScriptingClass* other)
{
    return VortanApiClassIsSubclassOf(klass, other, false);
}
bool ScriptingClassIsValueType(ScriptingClass* klass) { return VortanApiClassIsValueType(klass); }
bool ScriptingClassIsEnum(ScriptingClass* klass) { return VortanApiClassIsEnum(klass); }
bool ScriptingClassIsAbstract(ScriptingClass* klass) { return VortanApiClassIsAbstract(klass); }
bool ScriptingClassIsInterface(ScriptingClass* klass) { return VortanApiClassIsInterface(klass); }
bool ScriptingClassIsGeneric(ScriptingClass* klass) { return VortanApiClassIsGeneric(klass); }
bool ScriptingClassIsInflated(ScriptingClass* klass) { return VortanApiClassIsInflated(klass); }
uint32_t ScriptingClassGetFlags(ScriptingClass* klass) { return VortanApiClassGetFlags(klass); }
int32_t ScriptingClassGetInstanceSize(ScriptingClass* klass) { return VortanApiClassGetInstanceSize(klass); }
ScriptingType* ScriptingClassGetType(ScriptingClass* klass) { return VortanApiClassGetType(klass); }

// A class without a runtime type gives null, as a null class does. Both are tested first, so the
// request for the system type is made only for a class that has one.
ScriptingSystemType* ScriptingClassGetSystemType(ScriptingClass* klass)
{
    if (klass == nullptr || VortanApiClassGetType(klass) == nullptr)
        return nullptr;
    return VortanApiClassGetSystemType(klass);
}

// Null passes through as null. FindAllObjectsOfType and CreateScriptableObjectFromType rely on
// this: they hand over the script's argument unchecked and test only the class that comes back.
ScriptingClass* ScriptingClassFromSystemType(ScriptingSystemType* type)
{
    return type != nullptr ? VortanApiClassFromSystemType(type) : nullptr;
}

// Unlike the system type version above, this one has no null check of its own.
ScriptingClass* ScriptingClassFromType(ScriptingType* type) { return VortanApiClassFromType(type); }
ScriptingImage* ScriptingClassGetImage(ScriptingClass* klass) { return VortanApiClassGetImage(klass); }
const char* ScriptingClassGetAssemblyName(ScriptingClass* klass)
{
    // Goes from class to image to assembly to name with no check between the steps, so pass a
    // class that belongs to an image.
    return VortanApiAssemblyGetName(VortanApiImageGetAssembly(VortanApiClassGetImage(klass)));
}
ScriptingType* ScriptingClassGetEnumBaseType(ScriptingClass* klass) { return VortanApiClassGetEnumBaseType(klass); }
ScriptingField* ScriptingClassGetFieldByName(ScriptingClass* klass, const char* name)
{
    return VortanApiClassGetFieldFromName(klass, name);
}
bool ScriptingClassHasAttribute(ScriptingClass* klass, ScriptingClass* attributeClass)
{
    return VortanApiClassHasAttribute(klass, attributeClass);
}
int32_t ScriptingClassArrayElementSize(ScriptingClass* klass) { return VortanApiClassArrayElementSize(klass); }

// Appends to the list without clearing it, so a caller can gather the methods of several classes
// in one list, and one that reuses a list must empty it first.
void ScriptingClassGetMethods(ScriptingClass* klass, dynamic_array<ScriptingMethod*>& result)
{
    // The runtime keeps its position in this variable. It has to start as null for each
    // enumeration, and a null method ends the loop.
    void* iterator = nullptr;
    while (ScriptingMethod* method = VortanApiClassGetMethods(klass, &iterator))
        result.push_back(method);
}

// Works like ScriptingClassGetMethods: a fresh iterator for each call, and results added after
// whatever the list already holds.
void ScriptingClassGetFields(ScriptingClass* klass, dynamic_array<ScriptingField*>& result)
{
    void* iterator = nullptr;
    while (ScriptingField* field = VortanApiClassGetFields(klass, &iterator))
        result.push_back(field);
}

// Also appends. It makes one pass over the class itself and does not descend into the nested types
// it finds.
void ScriptingClassGetNestedTypes(ScriptingClass* klass, dynamic_array<ScriptingClass*>& result)
{
    void* iterator = nullptr;
    while (ScriptingClass* nested = VortanApiClassGetNestedTypes(klass, &iterator))
        result.push_back(nested);
}

// --- Fields and types -----------------------------------------------------------------------------
const char* ScriptingFieldGetName(ScriptingField* field) { return VortanApiFieldGetName(field); }
uint32_t ScriptingFieldGetFlags(ScriptingField* field) { return VortanApiFieldGetFlags(field); }
ScriptingClass* ScriptingFieldGetParent(ScriptingField* field) { return VortanApiFieldGetParent(field); }
int32_t ScriptingFieldGetOffset(ScriptingField* field) { return VortanApiFieldGetOffset(field); }
ScriptingType* ScriptingFieldGetType(ScriptingField* field) { return VortanApiFieldGetType(field); }
bool ScriptingFieldHasAttribute(ScriptingField* field, ScriptingClass* attributeClass)
{
    return VortanApiFieldHasAttribute(field, attributeClass);
}
int32_t ScriptingTypeGetTypeCode(ScriptingType* type) { return VortanApiTypeGetTypeCode(type); }
ScriptingClass* ScriptingTypeGetClassOrElementClass(ScriptingType* type)
{
    return VortanApiTypeGetClassOrElementClass(type);
}
char* ScriptingTypeGetName(ScriptingType* type) { return VortanApiTypeGetName(type); }

// --- Objects --------------------------------------------------------------------------------------
ScriptingObject* ScriptingObjectNew(ScriptingClass* klass) { return VortanApiObjectNew(klass); }
// For classes that may be absent: a null class gives a null object instead of reaching the
// runtime.
ScriptingObject* ScriptingObjectNewOrNull(ScriptingClass* klass)
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}
// Passes no place for an exception, so the caller learns nothing here about a constructor that
// raised one. Use ScriptingObjectInitWithException where that matters.
void ScriptingObjectInit(ScriptingObject* object) { VortanApiRuntimeObjectInit(object, nullptr); }
// The result is cleared before the constructor runs, so the caller's variable may start
// uninitialised and reads as null if the runtime stores nothing. The pointer itself must not be
// null.
void ScriptingObjectInitWithException(ScriptingObject* object, ScriptingException** exception)
{
    *exception = nullptr;
    VortanApiRuntimeObjectInit(object, exception);
}
ScriptingClass* ScriptingObjectGetClass(ScriptingObject* object) { return VortanApiObjectGetClass(object); }
ScriptingObject* ScriptingValueBox(ScriptingClass* klass, const void* value) { return VortanApiValueBox(klass, value); }
void* ScriptingObjectUnbox(ScriptingObject* box) { return VortanApiObjectUnbox(box); }

// --- Arrays ---------------------------------------------------------------------------------------
ScriptingClass* ScriptingArrayClassGet(ScriptingClass* elementClass, uint32_t rank)
{
    return VortanApiArrayClassGet(elementClass, rank);
}
// The element size is ignored and the runtime gets just the class and the length. The
// sizeof(ScriptingObject*) that FindAllObjectsOfType passes therefore has no effect on the array.
ScriptingArray* ScriptingArrayNew(ScriptingClass* elementClass, int /*elementSize*/, uintptr_t length)
{
    return VortanApiArrayNew(elementClass, length);
}
// Narrows the runtime's length to 32 bits, so the count is exact up to 4294967295 elements. Use
// ScriptingArrayLengthSafe for an array that may be null.
uint32_t ScriptingArrayLength(ScriptingArray* array) { return static_cast<uint32_t>(VortanApiArrayLength(array)); }
uint32_t ScriptingArrayLengthSafe(ScriptingArray* array) { return array != nullptr ? ScriptingArrayLength(array) : 0; }
int32_t ScriptingArrayElementSize(ScriptingClass* arrayClass) { return VortanApiArrayElementSize(arrayClass); }

// --- Strings --------------------------------------------------------------------------------------
ScriptingString* ScriptingStringNew(const char* utf8) { return VortanApiStringNew(utf8); }
// The length counts bytes, not characters: "é" in UTF-8 needs 2. Cutting a character in half would
// hand the runtime malformed text.
ScriptingString* ScriptingStringNewLen(const char* utf8, uint32_t byteLength)
{
    return VortanApiStringNewLen(utf8, byteLength);
}

// Copies the text out, so the result no longer depends on the managed string. A null string and an
// empty one both give an empty result; callers that must tell them apart test for null first.
core::string ScriptingStringToUtf8(ScriptingString* string)
{
    // 1. Null: empty. 2. Scratch of 4 bytes per unit, on the stack below kHeapFrom units.
    // 3. Lenient conversion; the scratch always fits, so the result is everything written.
    constexpr int32_t kHeapFrom = 500;
    if (string == nullptr)
        return core::string();
    const int32_t length = VortanApiStringLength(string);
    // Points into the managed string itself, so the string has to stay alive until the conversion
    // below is done.
    const uint16_t* units = VortanApiStringChars(string);
    // Room for 499 units at 4 bytes each, 1996 bytes. A single UTF-16 unit needs at most 3 bytes
    // in UTF-8 and a surrogate pair 4 for its two units, so 4 per unit is always enough.
    uint8_t stackScratch[4 * (kHeapFrom - 1)];
    uint8_t* scratch = stackScratch;
    // A string of 499 units still uses the stack; one of 500 takes 2000 bytes from the temporary
    // allocator, which keeps long strings from using up the stack.
    if (length >= kHeapFrom)
    {
        scratch = static_cast<uint8_t*>(
            MemAlloc(4 * static_cast<size_t>(length), 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__));
        // A failed allocation looks the same to the caller as an empty string.
        if (scratch == nullptr)
            return core::string();
    }
    // The converter moves both pointers forward as it works, so it gets copies. The start of the
    // scratch is still needed for the length and for freeing.
    const uint16_t* source = units;
    uint8_t* target = scratch;
    ConvertUtf16ToUtf8(&source, units + length, &target, scratch + 4 * static_cast<size_t>(length), false);
    // The length is the distance the target moved, so no terminator is needed and zero characters
    // inside the text are kept. "A€" moves it by 1 + 3 = 4 bytes.
    core::string result(reinterpret_cast<const char*>(scratch), static_cast<size_t>(target - scratch));
    // Only a heap scratch is freed, under the label it was allocated with. The result was built
    // before this, so it does not point into the freed block.
    if (scratch != stackScratch)
        MemFree(scratch, MemoryLabel::TempAlloc);
    return result;
}

// Takes the address of a variable holding the string. The string may be null, but the address may
// not, since it is read without a check.
core::string ScriptingStringVarToUtf8(ScriptingString* const* variable) { return ScriptingStringToUtf8(*variable); }
bool ScriptingStringVarIsNull(ScriptingString* const* variable) { return *variable == nullptr; }
// Computes the address from the fixed offset of the characters in a string object, without calling
// the runtime. The string must not be null: the sum would then be a small address that is not null
// and would pass a null check. The result is valid only while the string lives.
const uint16_t* ScriptingStringChars(ScriptingString* const* variable)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const unsigned char*>(*variable) +
                                             kVortanStringCharsOffset);
}

// --- Images, domain, threads, memory ----------------------------------------------------------------
ScriptingImage* ScriptingGetCorlib() { return VortanApiGetCorlib(); }
ScriptingDomain* ScriptingDomainGet() { return VortanApiDomainGet(); }
ScriptingThread* ScriptingThreadCurrent() { return VortanApiThreadCurrent(); }
ScriptingThread* ScriptingThreadAttach(ScriptingDomain* domain) { return VortanApiThreadAttach(domain); }
void ScriptingThreadDetach(ScriptingThread* thread) { VortanApiThreadDetach(thread); }
// For memory that the runtime allocated and handed out. Blocks from MemAlloc go back through
// MemFree.
void ScriptingFree(void* memory) { VortanApiFree(memory); }

// --- Garbage collector ----------------------------------------------------------------------------
void ScriptingGCCollect() { VortanApiGCCollect(); }
// A constant: the collector is not asked.
int ScriptingGCQueryZero() { return 0; }

// Starts a liveness walk. The state returned is the one to pass to ScriptingLivenessFromRoot and
// ScriptingLivenessFromStatics, and then to ScriptingLivenessEnd as the last call.
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClass* filter, int maxCount, ScriptingLivenessReport report,
                                               void* userData, ScriptingLivenessHook onWorldStop,
                                               ScriptingLivenessHook onWorldStart)
{
    return VortanApiLivenessBegin(filter, maxCount, report, userData, onWorldStop, onWorldStart);
}
void ScriptingLivenessFromRoot(ScriptingObject* root, ScriptingLivenessState* state)
{
    VortanApiLivenessFromRoot(root, state);
}
void ScriptingLivenessFromStatics(ScriptingLivenessState* state) { VortanApiLivenessFromStatics(state); }
void ScriptingLivenessEnd(ScriptingLivenessState* state) { VortanApiLivenessEnd(state); }

// --- Internal calls ---------------------------------------------------------------------------------
void ScriptingAddInternalCall(const char* name, ScriptingInternalCallFunction function)
{
    // The name is passed on without a copy being made here, so string literals are the simplest
    // choice.
    VortanApiAddInternalCall(name, function);
}
