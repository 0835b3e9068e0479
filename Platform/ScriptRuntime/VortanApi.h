#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanTypes.h"

// The script runtime's interface: what the engine's wrapper layer and start-up call. Handles are owned
// by the runtime and live until the process ends (classes, methods, fields, types, images); managed
// objects live while something the collector scans refers to them. Unless a function says otherwise it
// may be called from any thread attached to the runtime (the main thread is attached by
// VortanApiInit), and a null handle where a valid one is expected is the caller's error.

// --- Life cycle (the setters are used before VortanApiInit) ---------------------------------------
void VortanApiSetUnhandledExceptionPolicy(int policy);
int VortanApiGetUnhandledExceptionPolicy();
void VortanApiSetCommandLineArguments(int argc, const char* const* argv, int flags);
int VortanApiGetCommandLineArgumentCount();
const char* VortanApiGetCommandLineArgument(int index); // null outside 0 .. count - 1
void VortanApiSetConfigDir(const char* folder);
const char* VortanApiGetConfigDir();
void VortanApiSetDataDir(const char* folder);
const char* VortanApiGetDataDir();
// Brings the runtime up on the calling thread, which becomes its main thread (finalizers run there).
// The core library is usable afterwards. A second call returns the existing domain.
VortanDomain* VortanApiInit(const char* rootDomainName);
// Runs the pending finalizers and detaches the main thread. Managed memory stays valid.
void VortanApiShutdown();
bool VortanApiIsInitialized();
bool VortanApiIsMainThread();

// --- Internal calls ---------------------------------------------------------------------------
// Usable before VortanApiInit. The name is copied; a name added again replaces its function.
void VortanApiAddInternalCall(const char* name, VortanInternalCallFunction function);
// The text as given first, then the text before its first "("; null when neither is registered.
VortanInternalCallFunction VortanApiResolveInternalCall(const char* text);

// --- Domain, assemblies, images -----------------------------------------------------------------
VortanDomain* VortanApiDomainGet(); // the single domain, made on first use
const char* VortanApiDomainGetFriendlyName(VortanDomain* domain);
VortanImage* VortanApiGetCorlib();
// An assembly by name, with or without ".dll" / ".exe"; null when no such image is registered.
VortanAssembly* VortanApiDomainAssemblyOpen(VortanDomain* domain, const char* name);
VortanImage* VortanApiAssemblyGetImage(VortanAssembly* assembly);
const char* VortanApiAssemblyGetName(VortanAssembly* assembly);
const char* VortanApiImageGetName(VortanImage* image); // the file name, "TavixEngine.dll"
VortanAssembly* VortanApiImageGetAssembly(VortanImage* image);

// --- Classes ------------------------------------------------------------------------------------
// A nested class is named "Outer/Inner". Null when missing.
VortanClass* VortanApiClassFromName(VortanImage* image, const char* namespaze, const char* name);
VortanClass* VortanApiClassFromSystemType(System::Type* type); // null for null
System::Type* VortanApiClassGetSystemType(VortanClass* klass);  // one reflection object per class
const char* VortanApiClassGetName(VortanClass* klass);
const char* VortanApiClassGetNamespace(VortanClass* klass);
VortanClass* VortanApiClassGetParent(VortanClass* klass);
VortanClass* VortanApiClassGetDeclaringType(VortanClass* klass);
VortanImage* VortanApiClassGetImage(VortanClass* klass);
// klass equals other or derives from it; with checkInterfaces also when it implements interface other.
bool VortanApiClassIsSubclassOf(VortanClass* klass, VortanClass* other, bool checkInterfaces);
uint32_t VortanApiClassGetFlags(VortanClass* klass);
bool VortanApiClassIsValueType(VortanClass* klass);
bool VortanApiClassIsEnum(VortanClass* klass);
bool VortanApiClassIsInterface(VortanClass* klass);
bool VortanApiClassIsAbstract(VortanClass* klass);
bool VortanApiClassIsGeneric(VortanClass* klass);  // a generic definition ("List`1")
bool VortanApiClassIsInflated(VortanClass* klass); // a constructed generic class
int32_t VortanApiClassGetInstanceSize(VortanClass* klass); // header included
int32_t VortanApiClassArrayElementSize(VortanClass* klass); // what one element of this class takes in an array
VortanType* VortanApiClassGetType(VortanClass* klass);
VortanClass* VortanApiClassFromType(VortanType* type);
VortanType* VortanApiClassGetEnumBaseType(VortanClass* klass); // null unless an enum
VortanClass* VortanApiClassGetElementClass(VortanClass* klass); // arrays: the element class
// Searched in the class and then its bases.
VortanField* VortanApiClassGetFieldFromName(VortanClass* klass, const char* name);
// The class's own methods only; parameterCount -1 for any.
VortanMethod* VortanApiClassGetMethodFromName(VortanClass* klass, const char* name, int parameterCount);
// Iterators over the class's own members in registration order: start with *iterator = null; null
// at the end.
VortanMethod* VortanApiClassGetMethods(VortanClass* klass, void** iterator);
VortanField* VortanApiClassGetFields(VortanClass* klass, void** iterator);
VortanClass* VortanApiClassGetNestedTypes(VortanClass* klass, void** iterator);
VortanClass* VortanApiClassGetInterfaces(VortanClass* klass, void** iterator);
bool VortanApiClassHasAttribute(VortanClass* klass, VortanClass* attributeClass);
// The class's own attribute at index (declaration order) with its constructor arguments (valid until the
// process ends; null and 0 when it has none); null past the last.
VortanClass* VortanApiClassGetAttribute(VortanClass* klass, int index, const VortanAttributeArgument** arguments,
                                       int* argumentCount);
// Instances of the class's attributes whose class is attributeClass or derives from it (all of them for
// a null attributeClass): its own in declaration order, then with inherit those of each base class. An
// instance runs its parameterless constructor, then takes the constructor arguments into its instance
// fields in order (base class fields first); an argument of another kind than its field is left out.
// The array's element class is attributeClass (System.Attribute for null).
System::Array* VortanApiClassGetCustomAttributes(VortanClass* klass, VortanClass* attributeClass, bool inherit);

// --- Methods ------------------------------------------------------------------------------------
const char* VortanApiMethodGetName(VortanMethod* method);
VortanClass* VortanApiMethodGetClass(VortanMethod* method);
uint32_t VortanApiMethodGetFlags(VortanMethod* method);
bool VortanApiMethodIsInstance(VortanMethod* method);
bool VortanApiMethodIsGenericDefinition(VortanMethod* method); // no open generic methods exist here
VortanType* VortanApiMethodGetReturnType(VortanMethod* method);
int VortanApiMethodGetParamCount(VortanMethod* method);
VortanType* VortanApiMethodGetParamType(VortanMethod* method, int index); // null outside the range
bool VortanApiMethodHasAttribute(VortanMethod* method, VortanClass* attributeClass);

// --- Fields and types ---------------------------------------------------------------------------
const char* VortanApiFieldGetName(VortanField* field);
uint32_t VortanApiFieldGetFlags(VortanField* field);
VortanClass* VortanApiFieldGetParent(VortanField* field);
int32_t VortanApiFieldGetOffset(VortanField* field); // header included; -1 for static fields
VortanType* VortanApiFieldGetType(VortanField* field);
bool VortanApiFieldHasAttribute(VortanField* field, VortanClass* attributeClass);
// The field's attribute at index with its constructor arguments, as VortanApiClassGetAttribute.
VortanClass* VortanApiFieldGetAttribute(VortanField* field, int index, const VortanAttributeArgument** arguments,
                                       int* argumentCount);
// Copies a static field's value (its type's array element size in bytes) out of or into its storage.
void VortanApiFieldStaticGetValue(VortanField* field, void* value);
void VortanApiFieldStaticSetValue(VortanField* field, const void* value);
int32_t VortanApiTypeGetTypeCode(VortanType* type);
bool VortanApiTypeIsByRef(VortanType* type);
VortanClass* VortanApiTypeGetClassOrElementClass(VortanType* type);
// The full name ("System.Int32[]", "Outer/Inner"), allocated for the caller: free with VortanApiFree.
char* VortanApiTypeGetName(VortanType* type);

// --- Objects ------------------------------------------------------------------------------------
// A zeroed instance without running a constructor; null when out of memory or for a class that cannot
// have instances (interfaces, arrays, strings).
System::Object* VortanApiObjectNew(VortanClass* klass);
// Runs the parameterless constructor; an exception goes to *exception, or is swallowed when the
// slot is null. A class without one does nothing.
void VortanApiRuntimeObjectInit(System::Object* object, System::Exception** exception);
VortanClass* VortanApiObjectGetClass(System::Object* object);
// The override of method for the object's class (the method itself when nothing overrides it).
VortanMethod* VortanApiObjectGetVirtualMethod(System::Object* object, VortanMethod* method);
void* VortanApiObjectUnbox(System::Object* box); // box + 16
System::Object* VortanApiValueBox(VortanClass* klass, const void* value);

// --- Invoke ---------------------------------------------------------------------------------------
// Calls the method; for a value-type method the target is the address of the value's data. A managed
// exception is caught into *exception (null result); with a null slot it is reported as unhandled.
// Never lets an exception through. *exception is cleared first.
System::Object* VortanApiRuntimeInvoke(VortanMethod* method, void* target, void** parameters,
                                       System::Exception** exception);
// The same with argument conversion: a boxed argument for a value-type parameter is passed unboxed,
// and a count that differs from the method's parameter count raises System.ArgumentException.
System::Object* VortanApiRuntimeInvokeConvertArgs(VortanMethod* method, void* target, void** parameters, int count,
                                                  System::Exception** exception);

// --- Exceptions ---------------------------------------------------------------------------------
// A new exception of the named class (which must derive from System.Exception) with the message;
// null when the class is missing or is no exception class.
System::Exception* VortanApiExceptionFromNameMsg(VortanImage* image, const char* namespaze, const char* name,
                                                 const char* message);
System::Exception* VortanApiGetExceptionArgumentNull(const char* parameterName);
// Throws the exception into the managed caller; control continues at the nearest invoke boundary.
[[noreturn]] void VortanApiRaiseException(System::Exception* exception);
// Reports an exception that no managed code caught (through the hook, or to stderr without one).
void VortanApiUnhandledException(System::Exception* exception);
using VortanUnhandledExceptionHook = void (*)(System::Exception* exception);
void VortanApiSetUnhandledExceptionHook(VortanUnhandledExceptionHook hook);
// The direct call of method (see VortanDirectCall) when it has one and it can run on an instance of
// its class without checks: a reference class's instance method with a body. Null otherwise.
VortanDirectCall VortanApiMethodGetDirectCall(VortanMethod* method);
// Where a managed exception that ended a direct call goes, with the caller's context number; without
// a hook it is reported as unhandled.
using VortanDirectCallExceptionHook = void (*)(System::Exception* exception, int32_t context);
void VortanApiSetDirectCallExceptionHook(VortanDirectCallExceptionHook hook);
System::String* VortanApiStackTraceCurrent(); // the calling thread's managed frames

// --- Strings ------------------------------------------------------------------------------------
int32_t VortanApiStringLength(System::String* string);        // 0 for null
const uint16_t* VortanApiStringChars(System::String* string); // null for null; valid while the string lives
System::String* VortanApiStringNew(const char* utf8);         // null for null
System::String* VortanApiStringNewLen(const char* utf8, uint32_t byteLength);
System::String* VortanApiStringNewUtf16(const uint16_t* units, int32_t length);
char* VortanApiStringToUtf8(System::String* string); // for the caller, free with VortanApiFree; null for null

// --- Arrays -------------------------------------------------------------------------------------
VortanClass* VortanApiArrayClassGet(VortanClass* elementClass, uint32_t rank); // rank 1 only; null otherwise
System::Array* VortanApiArrayNew(VortanClass* elementClass, uintptr_t length); // zeroed elements
// Elements left as the memory held them, for a caller that writes every element before script code
// can see the array (a large read-back need not be zeroed first). Only element classes that provably
// hold no references get this: scalars, enums, and value types whose registered fields cover the
// whole value and hold no references themselves; any other element class gets a zeroed array.
System::Array* VortanApiArrayNewForOverwrite(VortanClass* elementClass, uintptr_t length);
uintptr_t VortanApiArrayLength(System::Array* array);
int32_t VortanApiArrayElementSize(VortanClass* arrayClass);

// --- Garbage collector --------------------------------------------------------------------------
void VortanApiGCCollect(); // a full collection; finalizers found are queued for the main thread
// Runs the queued finalizers on the main thread (a safe point: no managed frames of the engine's
// own in flight); does nothing on other threads. Returns how many ran.
int VortanApiGCRunPendingFinalizers();
// Strong handles keep their object alive (pinned ones too: the collector never moves objects).
VortanGCHandle VortanApiGCHandleNew(System::Object* object, bool pinned);
// Weak handles answer null once their object was collected.
VortanGCHandle VortanApiGCHandleNewWeakRef(System::Object* object);
System::Object* VortanApiGCHandleGetTarget(VortanGCHandle handle); // null for handles not in use
void VortanApiGCHandleFree(VortanGCHandle handle);                 // ignores handles not in use
int VortanApiGCHandleCount();                                      // handles in use
size_t VortanApiGCGetHeapSize();
// Bytes allocated in collector memory since start-up (collections do not lower it).
size_t VortanApiGCGetTotalAllocatedBytes();

// Reachability walk: reports the live objects of the filter class (and its subclasses) reachable from
// the given roots, in batches of at most maxCount, through report. The two hooks run around the walk.
struct VortanLivenessState;
using VortanLivenessReport = void (*)(System::Object** objects, int count, void* userData);
using VortanLivenessHook = void (*)(void* userData);
VortanLivenessState* VortanApiLivenessBegin(VortanClass* filter, int maxCount, VortanLivenessReport report,
                                            void* userData, VortanLivenessHook onWorldStop,
                                            VortanLivenessHook onWorldStart);
void VortanApiLivenessFromRoot(System::Object* root, VortanLivenessState* state);
void VortanApiLivenessFromStatics(VortanLivenessState* state); // static fields of every registered class
void VortanApiLivenessEnd(VortanLivenessState* state);         // reports the last batch, frees the state

// --- Threads ------------------------------------------------------------------------------------
VortanThread* VortanApiThreadCurrent(); // null when the calling thread is not attached
// Registers the calling thread with the runtime and the collector; an attached thread gets its
// existing thread object. Attachments nest: each attach needs its detach.
VortanThread* VortanApiThreadAttach(VortanDomain* domain);
// Releases one attachment; the last one unregisters the thread. Only the thread itself may detach
// (other calls are ignored). A thread that ends while attached is unregistered on its way out.
void VortanApiThreadDetach(VortanThread* thread);

// --- Memory ---------------------------------------------------------------------------------------
void VortanApiFree(void* memory); // what the runtime allocated for the caller
