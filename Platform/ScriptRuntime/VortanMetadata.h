#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanTypes.h"

// The runtime's metadata records. One table serves reflection, invocation by name, the serialization
// of script fields and the engine's class caches. Classes declared with the registration macros
// (VortanClassRegistration.h) are static objects, zero-initialised before any static constructor runs,
// so their addresses may be taken at any time; array classes and constructed generic classes are made
// on first use and live until the process ends.

struct VortanType
{
    VortanTypeCode code = kVortanTypeEnd;
    bool byRef = false;
    VortanClass* klass = nullptr; // the array class for SZARRAY, the constructed class for GENERICINST
};

// Attributes in declaration order; arguments[i] are the constructor arguments of classes[i].
struct VortanAttributeList
{
    std::vector<VortanClass*> classes;
    std::vector<std::vector<VortanAttributeArgument>> arguments;
};

struct VortanField
{
    const char* name = nullptr;
    VortanClass* parent = nullptr; // the declaring class
    VortanType* type = nullptr;
    uint32_t flags = 0;
    int32_t offset = -1;          // byte offset in an instance, header included; -1 for static fields
    void* staticAddress = nullptr; // storage of a static field (C++ static data, scanned by the collector)
    int64_t constantValue = 0;     // literal fields (enum members)
    VortanAttributeList attributes;
};

// The invoker's call for engine code that knows the result's C++ type: the value is written to result
// instead of coming back in a box. Registered methods returning scalars, enums and structs have one.
using VortanUnboxedInvoker = void (*)(VortanMethod* method, void* target, void** arguments, void* result);
// The invoker in the method's own C++ signature, R (*)(VortanMethod*, void* target, A...), stored without
// it; typedSignature tells which signature it is (VortanTypedThunk in VortanClassRegistration.h).
using VortanTypedCall = void (*)();

struct VortanDispatchTable;

struct VortanMethod
{
    const char* name = nullptr;
    VortanClass* klass = nullptr;
    uint32_t flags = 0;
    VortanType* returnType = nullptr;
    std::vector<VortanType*> parameters;
    VortanInvoker invoker = nullptr; // null for abstract and interface methods
    VortanDirectCall directCall = nullptr; // C++ members taking nothing and returning nothing
    VortanUnboxedInvoker unboxedInvoker = nullptr; // methods whose result is a plain value
    VortanTypedCall typedCall = nullptr;
    const void* typedSignature = nullptr;
    VortanAttributeList attributes;
    // A virtual instance method of a class: its entry in the dispatch tables of the class and its
    // subclasses, and the class's depth below its root. -1 until the class's table is laid out.
    std::atomic<int32_t> dispatchSlot{-1};
    int32_t dispatchDepth = 0;
};

enum VortanClassKind : uint8_t
{
    kVortanClassReference,
    kVortanClassValueType,
    kVortanClassEnum,
    kVortanClassInterface,
    kVortanClassArray,
};

using VortanMemberRegistration = void (*)(struct VortanClassBuilder& builder);

struct VortanClass
{
    static constexpr uint32_t kMagic = 0x56434C53; // tells a class pointer apart from other words

    uint32_t magic = 0;
    VortanClassKind kind = kVortanClassReference;
    bool primitive = false;         // the built-in scalar value types
    VortanTypeCode primitiveCode = kVortanTypeEnd;
    bool genericDefinition = false; // "List`1" itself
    bool hasFinalizer = false;      // this class or a base registers "Finalize"
    std::atomic<bool> membersComplete{false};
    const char* name = nullptr;
    const char* namespaze = nullptr;
    VortanImage* image = nullptr;
    VortanClass* parent = nullptr;
    VortanClass* declaringType = nullptr;
    uint32_t flags = 0;
    int32_t instanceSize = 0; // object header included (a box for value types)
    int32_t valueSize = 0;    // unboxed size of a value type, 8 for references
    VortanType byvalType;
    VortanType byrefType;
    VortanClass* elementClass = nullptr; // arrays: the element class; enums: the underlying primitive
    int32_t rank = 0;
    VortanClass* genericDefinitionClass = nullptr; // constructed generic classes
    VortanMemberRegistration registerMembers = nullptr;
    std::atomic<VortanClass*> arrayClass{nullptr};   // the rank-1 array class of this element class
    std::atomic<VortanGCHandle> typeObjectHandle{0}; // the reflection object, held by a strong handle
    VortanMethod* finalizer = nullptr;
    VortanMethod* defaultConstructor = nullptr;
    std::atomic<VortanDispatchTable*> dispatch{nullptr}; // made on the first dispatch on an instance

    // Filled when members are registered (see VortanClassBuilder); read-only afterwards.
    std::vector<VortanField*>* fields = nullptr;
    std::vector<VortanMethod*>* methods = nullptr;
    std::vector<VortanClass*>* nestedTypes = nullptr;
    std::vector<VortanClass*>* interfaces = nullptr;
    std::vector<VortanClass*>* genericArguments = nullptr;
    VortanAttributeList* attributes = nullptr;

    bool IsValueType() const { return kind == kVortanClassValueType || kind == kVortanClassEnum; }
};

struct VortanImage
{
    const char* name = nullptr; // the file name, "TavixEngine.dll"
    VortanAssembly* assembly = nullptr;
    std::vector<VortanClass*> classes; // in registration order
};

struct VortanAssembly
{
    const char* name = nullptr; // the assembly name: the image name without its extension
    VortanImage* image = nullptr;
};

// What a class states about itself at static initialisation.
struct VortanClassIdentity
{
    const char* image = nullptr;
    const char* namespaze = "";
    const char* name = nullptr;
    VortanClass* parent = nullptr;
    VortanClass* declaringType = nullptr;
    uint32_t flags = kVortanTypeAttrPublic;
    VortanClassKind kind = kVortanClassReference;
    int32_t instanceSize = 0;
    int32_t valueSize = 0;
    VortanClass* elementClass = nullptr;
    VortanTypeCode typeCode = kVortanTypeEnd; // set for the built-in primitives; derived otherwise
    VortanMemberRegistration registerMembers = nullptr;
};

// Collects a class's members while its registration function runs.
struct VortanClassBuilder
{
    VortanClass* klass;
    void AddField(VortanField* field);
    void AddMethod(VortanMethod* method);
    void AddInterface(VortanClass* interfaceClass);
    void AddAttribute(VortanClass* attributeClass, std::vector<VortanAttributeArgument> arguments = {});
    // An attribute with arguments on a field registered before (by name); ignored for unknown names.
    void AddFieldAttribute(const char* fieldName, VortanClass* attributeClass, std::vector<VortanAttributeArgument> arguments);
    // The same on the first method of that name registered before.
    void AddMethodAttribute(const char* methodName, VortanClass* attributeClass, std::vector<VortanAttributeArgument> arguments);
};

// Records a static class under its image. Static initialisation only (or before any metadata query).
void VortanRegisterClass(VortanClass* klass, const VortanClassIdentity& identity);

// Runs the member registration of every class registered so far, once; idempotent and cheap after.
void VortanMetadataEnsureComplete();

// Grows with every class registered and every class attribute added, so that what is learnt of a
// class (its attributes, what it requires) can be kept while the number stays.
uint64_t VortanMetadataGeneration();

// The constructed class of a generic definition for these argument classes, made on first use
// (instanceSize and registerMembers come from the C++ instantiation asking for it).
VortanClass* VortanInflateGenericClass(VortanClass* definition, const std::vector<VortanClass*>& arguments,
                                       int32_t instanceSize, VortanMemberRegistration registerMembers);

// A type descriptor of the right kind for a class (SZARRAY for arrays, STRING for strings ...).
VortanTypeCode VortanTypeCodeForClass(const VortanClass* klass);

// Whether the pointer is the start of a managed object of a registered class.
bool VortanIsManagedObject(const void* pointer);

// The registered image of that file name; null when none is registered.
VortanImage* VortanFindImage(const char* name);

// Every registered image, in registration order.
std::vector<VortanImage*> VortanAllImages();

// "Namespace.Name", "Outer/Inner", "Element[]", "Definition`1[Argument]".
std::string VortanClassFullName(const VortanClass* klass);

// Every class known to the runtime (static, array and constructed generic classes).
std::vector<VortanClass*> VortanAllClasses();
