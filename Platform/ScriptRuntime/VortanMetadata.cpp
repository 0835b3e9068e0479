/*
 * Keeps the registry of classes, images and constructed types that metadata queries read. Static
 * classes queue through VortanRegisterClass; VortanMetadataEnsureComplete then resolves nesting,
 * runs member registration through VortanClassBuilder, indexes top-level names and only afterwards
 * publishes completion. Generic instances and arrays are built on demand and finished at once,
 * under the same recursive lock. The class, field and method records are not freed here, so
 * pointers handed out by the queries can be kept.
 */
#include "Platform/ScriptRuntime/VortanMetadata.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCollector.h"

namespace
{
struct InflatedClass
{
    VortanClass* definition;
    std::vector<VortanClass*> arguments;
    VortanClass* klass;
};

// Everything registered, under one recursive lock: member registration may construct generic classes,
// which register their own members at once.
struct Registry
{
    std::recursive_mutex mutex;
    std::vector<VortanImage*> images;
    std::vector<VortanClass*> pending; // static classes whose members have not been registered
    // Holds generic instances and arrays as well as static classes. VortanIsManagedObject looks up
    // a candidate pointer here without dereferencing it.
    std::unordered_set<const VortanClass*> known;
    // Top-level static classes; a nested class is found through its outer class's nestedTypes
    // instead.
    std::map<std::tuple<const VortanImage*, std::string, std::string>, VortanClass*> byName;
    std::vector<InflatedClass> inflated;
    std::atomic<bool> complete{false};
    bool completing = false; // member registration is running (on the thread holding the lock)
};

// Set with the registry's flag: the check every query makes first, without the registry's guard.
std::atomic<bool> g_MetadataComplete{false};

// Grows with each class registered and each class attribute added, so two equal readings mean
// neither happened in between.
std::atomic<uint64_t> g_MetadataGeneration{0};

void NoteMetadataChange()
{
    g_MetadataGeneration.fetch_add(1, std::memory_order_release);
}

Registry& GetRegistry()
{
    // Never destroyed: the layer is used until the process ends, past the engine's memory shutdown.
    static Registry* const s_Registry = new Registry;
    return *s_Registry;
}

// Call with the registry locked. The name pointer is kept, not copied, so it must outlive the
// image. Names are compared as text, so equal names at different addresses share one image.
VortanImage* FindOrAddImage(Registry& registry, const char* name)
{
    for (VortanImage* image : registry.images)
    {
        if (std::strcmp(image->name, name) == 0)
            return image;
    }
    VortanImage* image = new VortanImage;
    image->name = name;
    VortanAssembly* assembly = new VortanAssembly;
    // The assembly name is the file name without its extension.
    const char* dot = std::strrchr(name, '.');
    // The last dot counts: "Game.Core.dll" gives "Game.Core", and a name without a dot is used
    // whole.
    const std::string assemblyName = dot != nullptr ? std::string(name, dot) : std::string(name);
    assembly->name = strdup(assemblyName.c_str());
    assembly->image = image;
    image->assembly = assembly;
    registry.images.push_back(image);
    return image;
}

// The type code is derived from the kind, the primitive flag and the generic definition, so
// callers must set those first. The two types differ only in the by-reference flag.
void FillTypes(VortanClass* klass)
{
    const VortanTypeCode code = VortanTypeCodeForClass(klass);
    klass->byvalType = VortanType{code, false, klass};
    klass->byrefType = VortanType{code, true, klass};
}

// Creates the member lists even for a class without a registration function, so later code can
// append to them. The membersComplete test keeps a finished class from adding its members twice.
void RegisterMembers(VortanClass* klass)
{
    if (klass->fields == nullptr)
    {
        klass->fields = new std::vector<VortanField*>;
        klass->methods = new std::vector<VortanMethod*>;
        klass->nestedTypes = new std::vector<VortanClass*>;
        klass->interfaces = new std::vector<VortanClass*>;
        klass->attributes = new VortanAttributeList;
    }
    if (klass->registerMembers != nullptr && !klass->membersComplete.load(std::memory_order_relaxed))
    {
        VortanClassBuilder builder{klass};
        klass->registerMembers(builder);
    }
}

bool InheritsFinalizer(const VortanClass* klass)
{
    for (; klass != nullptr; klass = klass->parent)
    {
        if (klass->finalizer != nullptr)
            return true;
    }
    return false;
}

// Needs the members of the class and its bases registered, because AddMethod is what sets the
// finalizer searched for up the parent chain. The flag is stored last, with release order, so a
// thread that acquires it also sees the filled lists.
void FinishClass(VortanClass* klass)
{
    klass->hasFinalizer = InheritsFinalizer(klass);
    klass->membersComplete.store(true, std::memory_order_release);
}

// Nested classes take their outer class's image and namespace; outer chains resolve outside in.
void ResolveNesting(Registry& registry)
{
    bool progress = true;
    // Repeats until a pass changes nothing, because the list order is arbitrary. With C inside B
    // inside A, listed C, B, A, and only A having an image: the first pass skips C and completes
    // B, the second completes C, the third finds nothing and ends.
    while (progress)
    {
        progress = false;
        for (VortanClass* klass : registry.pending)
        {
            VortanClass* outer = klass->declaringType;
            if (outer == nullptr || klass->image != nullptr || outer->image == nullptr)
                continue;
            klass->image = outer->image;
            klass->namespaze = outer->namespaze;
            klass->image->classes.push_back(klass);
            progress = true;
        }
    }
}

// Call with the registry locked. The order of the passes matters: registering members creates the
// nestedTypes lists that the next pass appends to, and finalizers are worked out last because a
// class may stand before its parent in the list.
void CompleteLocked(Registry& registry)
{
    ResolveNesting(registry);
    // Registration may add classes to the list (none at static init is expected), so walk by index.
    for (size_t i = 0; i < registry.pending.size(); ++i)
        RegisterMembers(registry.pending[i]);
    for (VortanClass* klass : registry.pending)
    {
        if (klass->declaringType != nullptr && klass->declaringType->nestedTypes != nullptr)
            klass->declaringType->nestedTypes->push_back(klass);
        else if (klass->declaringType == nullptr)
            registry.byName[{klass->image, klass->namespaze, klass->name}] = klass;
    }
    for (VortanClass* klass : registry.pending)
        FinishClass(klass);
    registry.pending.clear();
}
} // namespace

// --- Registration ------------------------------------------------------------------------------------
void VortanClassBuilder::AddField(VortanField* field)
{
    klass->fields->push_back(field);
}

void VortanClassBuilder::AddMethod(VortanMethod* method)
{
    klass->methods->push_back(method);
    // A parameterless instance Finalize or .ctor is also kept in its own slot; a .ctor with
    // parameters is found only through the method list.
    if (method->parameters.empty() && (method->flags & kVortanMethodAttrStatic) == 0)
    {
        if (std::strcmp(method->name, "Finalize") == 0)
            klass->finalizer = method;
        else if (std::strcmp(method->name, ".ctor") == 0)
            klass->defaultConstructor = method;
    }
}

void VortanClassBuilder::AddInterface(VortanClass* interfaceClass)
{
    klass->interfaces->push_back(interfaceClass);
}

void VortanClassBuilder::AddAttribute(VortanClass* attributeClass, std::vector<VortanAttributeArgument> arguments)
{
    klass->attributes->classes.push_back(attributeClass);
    klass->attributes->arguments.push_back(std::move(arguments));
    NoteMetadataChange();
}

// The method must have been added already. The first one with this name takes the attribute, and a
// name that matches nothing leaves the class unchanged.
void VortanClassBuilder::AddMethodAttribute(const char* methodName, VortanClass* attributeClass,
                                            std::vector<VortanAttributeArgument> arguments)
{
    for (VortanMethod* method : *klass->methods)
    {
        if (std::strcmp(method->name, methodName) != 0)
            continue;
        method->attributes.classes.push_back(attributeClass);
        method->attributes.arguments.push_back(std::move(arguments));
        return;
    }
}

void VortanClassBuilder::AddFieldAttribute(const char* fieldName, VortanClass* attributeClass,
                                           std::vector<VortanAttributeArgument> arguments)
{
    for (VortanField* field : *klass->fields)
    {
        if (std::strcmp(field->name, fieldName) != 0)
            continue;
        field->attributes.classes.push_back(attributeClass);
        field->attributes.arguments.push_back(std::move(arguments));
        return;
    }
}

namespace
{
// The class and argument lists run in parallel, so one index serves both. Past the end the result
// is null and the out parameters are left untouched, which lets a caller count up from 0 until
// null. The argument pointer refers to the list's own storage; an attribute without arguments
// gives null and a count of 0.
VortanClass* AttributeAt(const VortanAttributeList* list, int index, const VortanAttributeArgument** arguments,
                         int* argumentCount)
{
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->classes.size())
        return nullptr;
    const std::vector<VortanAttributeArgument>& values = list->arguments[static_cast<size_t>(index)];
    if (arguments != nullptr)
        *arguments = values.empty() ? nullptr : values.data();
    if (argumentCount != nullptr)
        *argumentCount = static_cast<int>(values.size());
    return list->classes[static_cast<size_t>(index)];
}
} // namespace

VortanField* VortanNewField(VortanClass* parent, const char* name, VortanType* type, uint32_t flags, int32_t offset,
                            void* staticAddress, std::vector<VortanClass*> attributes)
{
    VortanField* field = new VortanField;
    field->name = name;
    field->parent = parent;
    field->type = type;
    field->flags = flags;
    field->offset = offset;
    field->staticAddress = staticAddress;
    // Sized before the move empties the parameter, so each attribute class has an argument list,
    // here an empty one, at the same index.
    field->attributes.arguments.resize(attributes.size());
    field->attributes.classes = std::move(attributes);
    return field;
}

VortanMethod* VortanNewMethod(VortanClass* klass, const char* name, uint32_t flags, VortanType* returnType,
                              std::vector<VortanType*> parameters, VortanInvoker invoker,
                              std::vector<VortanClass*> attributes)
{
    VortanMethod* method = new VortanMethod;
    method->name = name;
    method->klass = klass;
    method->flags = flags;
    method->returnType = returnType;
    method->parameters = std::move(parameters);
    method->invoker = invoker;
    method->attributes.arguments.resize(attributes.size());
    method->attributes.classes = std::move(attributes);
    return method;
}

// Fills the caller's class record and queues it; members wait for completion because they can name
// classes that are not registered yet. A nested class comes without an image and receives its
// outer class's in ResolveNesting. The record is kept by pointer and must stay alive.
void VortanRegisterClass(VortanClass* klass, const VortanClassIdentity& identity)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    klass->magic = VortanClass::kMagic;
    klass->kind = identity.kind;
    klass->name = identity.name;
    klass->namespaze = identity.namespaze != nullptr ? identity.namespaze : "";
    klass->parent = identity.parent;
    klass->declaringType = identity.declaringType;
    klass->flags = identity.flags;
    klass->instanceSize = identity.instanceSize;
    klass->valueSize = identity.valueSize;
    klass->elementClass = identity.elementClass;
    klass->registerMembers = identity.registerMembers;
    if (identity.typeCode != kVortanTypeEnd)
    {
        klass->primitive = true;
        klass->primitiveCode = identity.typeCode;
    }
    // Comes after the primitive fields are set, since the type code is read from them.
    FillTypes(klass);
    if (identity.image != nullptr)
    {
        klass->image = FindOrAddImage(registry, identity.image);
        klass->image->classes.push_back(klass);
    }
    registry.known.insert(klass);
    registry.pending.push_back(klass);
    // Once the metadata is complete no later completion will run, so a class registered after that
    // is finished here, before the call returns.
    if (registry.complete.load(std::memory_order_acquire))
        CompleteLocked(registry);
    NoteMetadataChange();
}

uint64_t VortanMetadataGeneration()
{
    return g_MetadataGeneration.load(std::memory_order_acquire);
}

// Runs completion once. Other threads wait on the lock, while a nested call from member
// registration gets through the recursive lock, sees the completing flag and returns with the
// lists still being filled. Code running inside member registration therefore cannot count on
// complete metadata after this call.
void VortanMetadataEnsureComplete()
{
    if (g_MetadataComplete.load(std::memory_order_acquire))
        return;
    Registry& registry = GetRegistry();
    if (registry.complete.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    // Member registration asks for constructed generic classes, which ask for completion again.
    if (registry.complete.load(std::memory_order_relaxed) || registry.completing)
        return;
    registry.completing = true;
    // The generic definitions before anything completes: a completion during static initialisation can
    // come before their unit's own initialiser, and the members it registers name constructed lists.
    (void)VortanCorlibListDefinition();
    CompleteLocked(registry);
    registry.completing = false;
    registry.complete.store(true, std::memory_order_release);
    g_MetadataComplete.store(true, std::memory_order_release);
}

// Returns one class per definition and ordered argument list, so pointer comparison is enough to
// tell instances apart. The instance size and member registration come from the caller because
// they depend on the arguments; the rest is copied from the definition, which must already be
// registered. The sizes passed for an instance that exists already are ignored.
VortanClass* VortanInflateGenericClass(VortanClass* definition, const std::vector<VortanClass*>& arguments,
                                       int32_t instanceSize, VortanMemberRegistration registerMembers)
{
    VortanMetadataEnsureComplete();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    for (const InflatedClass& entry : registry.inflated)
    {
        if (entry.definition == definition && entry.arguments == arguments)
            return entry.klass;
    }
    VortanClass* klass = new VortanClass;
    klass->magic = VortanClass::kMagic;
    klass->kind = definition->kind;
    klass->name = definition->name;
    klass->namespaze = definition->namespaze;
    klass->image = definition->image;
    klass->parent = definition->parent;
    klass->flags = definition->flags;
    klass->instanceSize = instanceSize;
    klass->valueSize = definition->valueSize;
    klass->genericDefinitionClass = definition;
    klass->genericArguments = new std::vector<VortanClass*>(arguments);
    klass->registerMembers = registerMembers;
    FillTypes(klass);
    registry.known.insert(klass);
    // Listed before its members register: a member of type List<T> inside List<T> finds it.
    registry.inflated.push_back(InflatedClass{definition, arguments, klass});
    RegisterMembers(klass);
    FinishClass(klass);
    return klass;
}

// Builds the one-dimensional array class of an element class on first request and stores it in the
// element class. The second look under the lock catches a class another thread made between the
// first look and the lock, so one element class keeps one array class.
VortanClass* VortanArrayClassOf(VortanClass* elementClass)
{
    if (elementClass == nullptr)
        return nullptr;
    if (VortanClass* existing = elementClass->arrayClass.load(std::memory_order_acquire))
        return existing;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    if (VortanClass* existing = elementClass->arrayClass.load(std::memory_order_relaxed))
        return existing;
    VortanClass* klass = new VortanClass;
    klass->magic = VortanClass::kMagic;
    klass->kind = kVortanClassArray;
    // Builds on the element's own name, so an array of Foo is "Foo[]" and an array of that is
    // "Foo[][]". The copy made below keeps the text alive after this local string is gone.
    const std::string name = std::string(elementClass->name != nullptr ? elementClass->name : "?") + "[]";
    klass->name = strdup(name.c_str());
    klass->namespaze = elementClass->namespaze;
    klass->image = elementClass->image;
    klass->parent = VortanCorlib::Array();
    klass->flags = kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable;
    klass->instanceSize = static_cast<int32_t>(sizeof(System::Array));
    klass->valueSize = sizeof(void*);
    klass->elementClass = elementClass;
    klass->rank = 1;
    FillTypes(klass);
    RegisterMembers(klass);
    FinishClass(klass);
    registry.known.insert(klass);
    // Stored last: the first look above takes no lock, so a class visible here must already have
    // its types, lists and flags.
    elementClass->arrayClass.store(klass, std::memory_order_release);
    return klass;
}

// The order decides the overlapping cases: a generic instance is also a class or a value type, yet
// reports the generic code because that test comes earlier.
VortanTypeCode VortanTypeCodeForClass(const VortanClass* klass)
{
    if (klass->primitive)
        return klass->primitiveCode;
    if (klass->kind == kVortanClassArray)
        return kVortanTypeSZArray;
    if (klass->genericDefinitionClass != nullptr)
        return kVortanTypeGenericInst;
    if (klass == System::String::StaticClass())
        return kVortanTypeString;
    if (klass == VortanCorlib::Object())
        return kVortanTypeObject;
    if (klass->IsValueType())
        return kVortanTypeValueType;
    return kVortanTypeClass;
}

// Tells whether an arbitrary word points at a managed object. The collector is asked first, since
// reading the class pointer is valid only if the address is an object start. The set lookup then
// rejects blocks whose first word is not a registered class, comparing that word as a plain
// address.
bool VortanIsManagedObject(const void* pointer)
{
    if (pointer == nullptr || !VortanCollectorOwnsObjectStart(pointer))
        return false;
    const VortanClass* klass = static_cast<const System::Object*>(pointer)->m_VortanClass;
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    return registry.known.count(klass) != 0;
}

VortanImage* VortanFindImage(const char* name)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    for (VortanImage* image : registry.images)
    {
        if (std::strcmp(image->name, name) == 0)
            return image;
    }
    return nullptr;
}

std::vector<VortanImage*> VortanAllImages()
{
    VortanMetadataEnsureComplete();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    return registry.images;
}

// Returns a copy taken under the lock, so callers can iterate while further classes are
// registered. The order is that of a hash set and should not be relied on. Generic instances and
// arrays are included.
std::vector<VortanClass*> VortanAllClasses()
{
    VortanMetadataEnsureComplete();
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    std::vector<VortanClass*> classes;
    classes.reserve(registry.known.size());
    for (const VortanClass* klass : registry.known)
        classes.push_back(const_cast<VortanClass*>(klass));
    return classes;
}

// --- Class queries ---------------------------------------------------------------------------------
namespace
{
bool ImplementsInterface(const VortanClass* klass, const VortanClass* interfaceClass)
{
    if (klass->interfaces == nullptr)
        return false;
    for (const VortanClass* implemented : *klass->interfaces)
    {
        // Follows the interfaces of interfaces too: if IB extends IA, a class listing only IB also
        // implements IA.
        if (implemented == interfaceClass || ImplementsInterface(implemented, interfaceClass))
            return true;
    }
    return false;
}

bool HasAttributeIn(const VortanAttributeList* list, VortanClass* attributeClass)
{
    if (list == nullptr || attributeClass == nullptr)
        return false;
    for (VortanClass* klass : list->classes)
    {
        // A class derived from the requested attribute counts as a match; interfaces are not
        // considered.
        if (VortanClassIsSubclassOf(klass, attributeClass, false))
            return true;
    }
    return false;
}

VortanClass* FindTopLevel(VortanImage* image, const char* namespaze, const std::string& name)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.mutex);
    auto found = registry.byName.find({image, namespaze, name});
    return found != registry.byName.end() ? found->second : nullptr;
}

// Keeps the position in the caller's pointer variable as a plain number, so there is nothing to
// allocate or free. The caller starts with null, which reads as 0: the first call returns item 0
// and stores 1. At the end it returns null and leaves the position alone, so further calls give
// null again.
template <class T>
T* NextFrom(const std::vector<T*>* items, void** iterator)
{
    const uintptr_t index = reinterpret_cast<uintptr_t>(*iterator);
    if (items == nullptr || index >= items->size())
        return nullptr;
    *iterator = reinterpret_cast<void*>(index + 1);
    return (*items)[index];
}
} // namespace

namespace
{
// Answers of the interface test per thread: a class's bases and interfaces never change once the
// metadata is complete, and the test walks every base's interface lists.
struct InterfaceAnswer
{
    const VortanClass* klass = nullptr;
    const VortanClass* interfaceClass = nullptr;
    bool implements = false;
};
constexpr size_t kInterfaceAnswerCount = 256;
// A direct-mapped cache with one answer per slot. Two pairs that share a slot replace each other,
// which costs a new walk but gives no wrong answer, because both pointers are compared before use.
// Being per thread, it needs no lock.
thread_local InterfaceAnswer t_InterfaceAnswers[kInterfaceAnswerCount];

size_t InterfaceAnswerSlot(const VortanClass* klass, const VortanClass* interfaceClass)
{
    // The low address bits vary little because of alignment, so they are shifted out before
    // mixing. Addresses 0x1000 and 0x2000 give 0x100 ^ 0x400 = 0x500; folding in 0x500 >> 9 = 2
    // gives 0x502, which is slot 2.
    const uintptr_t key = (reinterpret_cast<uintptr_t>(klass) >> 4) ^ (reinterpret_cast<uintptr_t>(interfaceClass) >> 3);
    return (key ^ (key >> 9)) % kInterfaceAnswerCount;
}

// Starts at the class itself, so a class counts as its own subclass. Interfaces are tested at each
// base because a class's list holds only what was registered on that class.
bool InheritsOrImplements(const VortanClass* klass, const VortanClass* other, bool checkInterfaces)
{
    const bool otherIsInterface = other->kind == kVortanClassInterface;
    for (const VortanClass* current = klass; current != nullptr; current = current->parent)
    {
        if (current == other)
            return true;
        if (checkInterfaces && otherIsInterface && ImplementsInterface(current, other))
            return true;
    }
    return false;
}
} // namespace

// Null on either side gives false. The array step recurses through the elements: Derived[][]
// against Base[][] compares Derived[] with Base[], then Derived with Base. Arrays of value types
// match only their exact class.
bool VortanClassIsSubclassOf(const VortanClass* klass, const VortanClass* other, bool checkInterfaces)
{
    if (klass == nullptr || other == nullptr)
        return false;
    VortanMetadataEnsureComplete();
    // Answers are cached only after completion: a call made during member registration sees
    // unfinished interface lists, and a false kept from then would outlive them.
    if (checkInterfaces && other->kind == kVortanClassInterface && g_MetadataComplete.load(std::memory_order_relaxed))
    {
        InterfaceAnswer& answer = t_InterfaceAnswers[InterfaceAnswerSlot(klass, other)];
        if (answer.klass != klass || answer.interfaceClass != other)
            answer = {klass, other, InheritsOrImplements(klass, other, true)};
        if (answer.implements)
            return true;
    }
    else if (InheritsOrImplements(klass, other, checkInterfaces))
        return true;
    // Arrays of references are covariant: Derived[] is a Base[].
    if (klass->kind == kVortanClassArray && other->kind == kVortanClassArray && !klass->elementClass->IsValueType() &&
        !other->elementClass->IsValueType())
        return VortanClassIsSubclassOf(klass->elementClass, other->elementClass, checkInterfaces);
    return false;
}

// Finds a class by exact image, namespace and name. For "Outer/Inner/Deep" the text before the
// first slash is looked up in the index, then Inner is searched among Outer's nested types and
// Deep among Inner's. A part that matches nothing makes the class null, which ends the loop and is
// the result.
VortanClass* VortanApiClassFromName(VortanImage* image, const char* namespaze, const char* name)
{
    if (image == nullptr || name == nullptr)
        return nullptr;
    VortanMetadataEnsureComplete();
    if (namespaze == nullptr)
        namespaze = "";
    const char* slash = std::strchr(name, '/'); // "Outer/Inner" names a nested class
    if (slash == nullptr)
        return FindTopLevel(image, namespaze, name);

    VortanClass* klass = FindTopLevel(image, namespaze, std::string(name, slash));
    while (klass != nullptr && slash != nullptr)
    {
        const char* part = slash + 1;
        slash = std::strchr(part, '/');
        const std::string simple = slash != nullptr ? std::string(part, slash) : std::string(part);
        VortanClass* nested = nullptr;
        // The list exists because a class enters the name index, or another class's nested types,
        // only after its own lists are created.
        for (VortanClass* candidate : *klass->nestedTypes)
        {
            if (simple == candidate->name)
            {
                nested = candidate;
                break;
            }
        }
        klass = nested;
    }
    return klass;
}

const char* VortanApiClassGetName(VortanClass* klass) { return klass->name; }
const char* VortanApiClassGetNamespace(VortanClass* klass) { return klass->namespaze; }
VortanClass* VortanApiClassGetParent(VortanClass* klass) { return klass->parent; }
VortanClass* VortanApiClassGetDeclaringType(VortanClass* klass) { return klass->declaringType; }
VortanImage* VortanApiClassGetImage(VortanClass* klass) { return klass->image; }
uint32_t VortanApiClassGetFlags(VortanClass* klass) { return klass->flags; }
bool VortanApiClassIsValueType(VortanClass* klass) { return klass->IsValueType(); }
bool VortanApiClassIsEnum(VortanClass* klass) { return klass->kind == kVortanClassEnum; }
bool VortanApiClassIsInterface(VortanClass* klass) { return klass->kind == kVortanClassInterface; }
bool VortanApiClassIsAbstract(VortanClass* klass) { return (klass->flags & kVortanTypeAttrAbstract) != 0; }
bool VortanApiClassIsGeneric(VortanClass* klass) { return klass->genericDefinition; }
bool VortanApiClassIsInflated(VortanClass* klass) { return klass->genericDefinitionClass != nullptr; }
int32_t VortanApiClassGetInstanceSize(VortanClass* klass) { return klass->instanceSize; }
VortanType* VortanApiClassGetType(VortanClass* klass) { return &klass->byvalType; }
VortanClass* VortanApiClassFromType(VortanType* type) { return type != nullptr ? type->klass : nullptr; }
VortanClass* VortanApiClassGetElementClass(VortanClass* klass) { return klass->elementClass; }

bool VortanApiClassIsSubclassOf(VortanClass* klass, VortanClass* other, bool checkInterfaces)
{
    return VortanClassIsSubclassOf(klass, other, checkInterfaces);
}

// The bytes one value takes in an array slot or a static field: the data size for a value type,
// one pointer for a reference. The static field accessors below use it as their copy size.
int32_t VortanApiClassArrayElementSize(VortanClass* klass)
{
    return klass->IsValueType() ? klass->valueSize : static_cast<int32_t>(sizeof(void*));
}

// An enum keeps its underlying type as its element class; other kinds of class give null.
VortanType* VortanApiClassGetEnumBaseType(VortanClass* klass)
{
    if (klass->kind != kVortanClassEnum || klass->elementClass == nullptr)
        return nullptr;
    return &klass->elementClass->byvalType;
}

// Searches the class, then its bases, so a field in a derived class hides one of the same name
// further up.
VortanField* VortanApiClassGetFieldFromName(VortanClass* klass, const char* name)
{
    VortanMetadataEnsureComplete();
    for (; klass != nullptr; klass = klass->parent)
    {
        if (klass->fields == nullptr)
            continue;
        for (VortanField* field : *klass->fields)
        {
            if (std::strcmp(field->name, name) == 0)
                return field;
        }
    }
    return nullptr;
}

// Looks at the class's own methods and not at its bases, unlike the field lookup; a caller that
// wants inherited methods walks the parents. A negative count accepts any parameter list, and
// among overloads the first registered wins.
VortanMethod* VortanApiClassGetMethodFromName(VortanClass* klass, const char* name, int parameterCount)
{
    VortanMetadataEnsureComplete();
    if (klass->methods == nullptr)
        return nullptr;
    for (VortanMethod* method : *klass->methods)
    {
        if (std::strcmp(method->name, name) == 0 &&
            (parameterCount < 0 || static_cast<size_t>(parameterCount) == method->parameters.size()))
            return method;
    }
    return nullptr;
}

VortanMethod* VortanApiClassGetMethods(VortanClass* klass, void** iterator)
{
    VortanMetadataEnsureComplete();
    return NextFrom(klass->methods, iterator);
}

VortanField* VortanApiClassGetFields(VortanClass* klass, void** iterator)
{
    VortanMetadataEnsureComplete();
    return NextFrom(klass->fields, iterator);
}

VortanClass* VortanApiClassGetNestedTypes(VortanClass* klass, void** iterator)
{
    VortanMetadataEnsureComplete();
    return NextFrom(klass->nestedTypes, iterator);
}

VortanClass* VortanApiClassGetInterfaces(VortanClass* klass, void** iterator)
{
    VortanMetadataEnsureComplete();
    return NextFrom(klass->interfaces, iterator);
}

bool VortanApiClassHasAttribute(VortanClass* klass, VortanClass* attributeClass)
{
    VortanMetadataEnsureComplete();
    return HasAttributeIn(klass->attributes, attributeClass);
}

// Methods may share an invoker, in which case the first registered is returned.
VortanMethod* VortanFindMethodByInvoker(VortanClass* klass, VortanInvoker invoker)
{
    VortanMetadataEnsureComplete();
    if (klass == nullptr || klass->methods == nullptr)
        return nullptr;
    for (VortanMethod* method : *klass->methods)
    {
        if (method->invoker == invoker)
            return method;
    }
    return nullptr;
}

// --- Methods ----------------------------------------------------------------------------------------
const char* VortanApiMethodGetName(VortanMethod* method) { return method->name; }
VortanClass* VortanApiMethodGetClass(VortanMethod* method) { return method->klass; }
uint32_t VortanApiMethodGetFlags(VortanMethod* method) { return method->flags; }
bool VortanApiMethodIsInstance(VortanMethod* method) { return (method->flags & kVortanMethodAttrStatic) == 0; }
bool VortanApiMethodIsGenericDefinition(VortanMethod*) { return false; }
VortanType* VortanApiMethodGetReturnType(VortanMethod* method) { return method->returnType; }
int VortanApiMethodGetParamCount(VortanMethod* method) { return static_cast<int>(method->parameters.size()); }

VortanType* VortanApiMethodGetParamType(VortanMethod* method, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= method->parameters.size())
        return nullptr;
    return method->parameters[index];
}

VortanClass* VortanApiClassGetAttribute(VortanClass* klass, int index, const VortanAttributeArgument** arguments,
                                       int* argumentCount)
{
    VortanMetadataEnsureComplete();
    return AttributeAt(klass != nullptr ? klass->attributes : nullptr, index, arguments, argumentCount);
}

VortanClass* VortanApiFieldGetAttribute(VortanField* field, int index, const VortanAttributeArgument** arguments,
                                       int* argumentCount)
{
    return AttributeAt(field != nullptr ? &field->attributes : nullptr, index, arguments, argumentCount);
}

bool VortanApiMethodHasAttribute(VortanMethod* method, VortanClass* attributeClass)
{
    return HasAttributeIn(&method->attributes, attributeClass);
}

// --- Fields and types ---------------------------------------------------------------------------------
const char* VortanApiFieldGetName(VortanField* field) { return field->name; }
uint32_t VortanApiFieldGetFlags(VortanField* field) { return field->flags; }
VortanClass* VortanApiFieldGetParent(VortanField* field) { return field->parent; }
int32_t VortanApiFieldGetOffset(VortanField* field) { return field->offset; }
VortanType* VortanApiFieldGetType(VortanField* field) { return field->type; }

bool VortanApiFieldHasAttribute(VortanField* field, VortanClass* attributeClass)
{
    return HasAttributeIn(&field->attributes, attributeClass);
}

// Copies the raw value into the caller's buffer, which must hold the field's element size; a
// reference is copied as a pointer. A literal has no storage of its own, so its value comes from
// the field record. An instance field matches neither case and leaves the buffer as it was.
void VortanApiFieldStaticGetValue(VortanField* field, void* value)
{
    if (field->staticAddress != nullptr)
        std::memcpy(value, field->staticAddress, VortanApiClassArrayElementSize(field->type->klass));
    else if ((field->flags & kVortanFieldAttrLiteral) != 0)
        std::memcpy(value, &field->constantValue, VortanApiClassArrayElementSize(field->type->klass));
}

// Writes only to fields with storage; for a literal or an instance field the call does nothing.
void VortanApiFieldStaticSetValue(VortanField* field, const void* value)
{
    if (field->staticAddress != nullptr)
        std::memcpy(field->staticAddress, value, VortanApiClassArrayElementSize(field->type->klass));
}

int32_t VortanApiTypeGetTypeCode(VortanType* type) { return type->code; }
bool VortanApiTypeIsByRef(VortanType* type) { return type->byRef; }

// Unwraps one array level: int[] gives the int class, and int[][] gives the class of int[].
VortanClass* VortanApiTypeGetClassOrElementClass(VortanType* type)
{
    if (type->code == kVortanTypeSZArray)
        return type->klass->elementClass;
    return type->klass;
}

namespace
{
// Appends the full name recursively. Inner in Outer in namespace N gives "N.Outer/Inner": the
// outer call writes the namespace, so the nested class must not write its own copy. N.Box with
// arguments N.A and N.B gives "N.Box[N.A,N.B]", and an array of it adds "[]" at the end.
void AppendClassName(std::string& out, const VortanClass* klass)
{
    if (klass->kind == kVortanClassArray)
    {
        AppendClassName(out, klass->elementClass);
        out += "[]";
        return;
    }
    if (klass->declaringType != nullptr)
    {
        AppendClassName(out, klass->declaringType);
        out += '/';
    }
    else if (klass->namespaze != nullptr && klass->namespaze[0] != '\0')
    {
        out += klass->namespaze;
        out += '.';
    }
    out += klass->name;
    if (klass->genericArguments != nullptr)
    {
        out += '[';
        for (size_t i = 0; i < klass->genericArguments->size(); ++i)
        {
            if (i != 0)
                out += ',';
            AppendClassName(out, (*klass->genericArguments)[i]);
        }
        out += ']';
    }
}
} // namespace

std::string VortanClassFullName(const VortanClass* klass)
{
    std::string name;
    AppendClassName(name, klass);
    return name;
}

// By-reference types end in '&'. The text is a fresh strdup copy that the caller owns and releases
// with VortanApiFree.
char* VortanApiTypeGetName(VortanType* type)
{
    std::string name = VortanClassFullName(type->klass);
    if (type->byRef)
        name += '&';
    return strdup(name.c_str());
}

void VortanApiFree(void* memory)
{
    // Matches the strdup in VortanApiTypeGetName, so it must not be given memory from new or from
    // the collector. Null is accepted and does nothing.
    std::free(memory);
}
