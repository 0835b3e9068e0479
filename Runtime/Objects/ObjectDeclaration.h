#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/TransferBackends.h"

// How an engine class declares itself (Runtime/Objects/README.md walks through one):
//
//   // Camera.h                                   // Camera.cpp
//   class Camera : public Behaviour               TAVIX_IMPLEMENT_OBJECT(Camera, 20)
//   {                                             template <class TransferFunction>
//       TAVIX_DECLARE_OBJECT(Camera, Behaviour)   void Camera::Transfer(TransferFunction& transfer)
//       TAVIX_DECLARE_TRANSFER(Camera)            {
//   public:                                           Super::Transfer(transfer);
//       Camera(MemoryLabel, ObjectCreationMode);      transfer.Transfer(m_Depth, "m_Depth");
//   private:                                      }
//       float m_Depth = 0.0f;                     TAVIX_IMPLEMENT_TRANSFER(Camera)
//   };
//
// - TAVIX_DECLARE_OBJECT(Class, Base) first in the class body: the type record, GetType, Super. It
//   leaves the class in private access.
// - TAVIX_DECLARE_TRANSFER(Class) only for a class with stored fields of its own: declares its
//   Transfer template and the transfer slots for every back-end; a class without it transfers as its
//   base does.
// - TAVIX_IMPLEMENT_OBJECT(Class, classID, options...) in the source, in the class's C++ namespace:
//   the record storage, the factory, and RegisterClass_<Class>(), which the class registration list
//   calls. The classID must be the one Runtime/Objects/ClassIDs.h gives the class (checked when the
//   source compiles); a class the table does not list takes an ID the table does not hold.
//   Options are TypeOptions designators in declaration order:
//   TAVIX_IMPLEMENT_OBJECT(Collider, 56, .isAbstract = true)
//   TAVIX_IMPLEMENT_OBJECT(Canvas, 223, .classNamespace = "UI")
// - TAVIX_IMPLEMENT_TRANSFER(Class) after the Transfer definition: instantiates Transfer for every
//   back-end of TAVIX_TRANSFER_BACKENDS and routes the transfer slots to it. The source includes
//   Runtime/Serialization/TransferBackendDefinitions.h.
// The macros take no trailing semicolon. A class's constructor takes (MemoryLabel, ObjectCreationMode)
// and passes them on to its base (Object's takes the label only).

class Object;

template <class T>
const TypeRecord* TypeOf()
{
    return T::GetTypeStatic();
}

// A class's registration, apart from its name, ClassID, base and size.
struct TypeOptions
{
    bool isAbstract = false;          // cannot be instantiated; the factory returns null
    const char* classNamespace = "";  // "UI", "Tavix", ...
    uint8_t registrationFlag = 0;     // stored in the record, read by nobody in the registry
    TypeCallback initialize = nullptr;     // engine start, after the types are numbered
    TypeCallback postInitialize = nullptr; // graphics start
    TypeCallback cleanup = nullptr;        // shutdown
};

// The factory of a class that can be instantiated: storage under the label (alignment at least 16),
// then the constructor; null when the memory manager cannot serve it.
template <class T>
Object* ProduceObject(MemoryLabel label, int creationMode)
{
    constexpr int kAlignment = alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16;
    void* memory = MemNew(sizeof(T), label, kAlignment, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, static_cast<ObjectCreationMode>(creationMode));
}

// The factory of abstract classes.
Object* ProduceNothing(MemoryLabel label, int creationMode);

template <class T, bool IsAbstract>
constexpr ObjectFactory ObjectFactoryFor()
{
    if constexpr (IsAbstract)
        return &ProduceNothing;
    else
        return &ProduceObject<T>;
}

// Fills a registration record and hands it to the process registry.
void RegisterObjectType(const TypeRecord* base, ObjectFactory factory, const char* className, int classID, int size,
                        const TypeOptions& options, TypeRecord* storage);

#define TAVIX_DECLARE_OBJECT(Class, Base)                                                                   \
public:                                                                                                     \
    using Super = Base;                                                                                     \
    using ThisType = Class;                                                                                 \
    static const TypeRecord* GetTypeStatic() { return &s_TypeRecord; }                                     \
    const TypeRecord* GetType() const override                                                              \
    {                                                                                                       \
        static_assert(std::is_same_v<ThisType, std::remove_cvref_t<decltype(*this)>>,                       \
                      "TAVIX_DECLARE_OBJECT names another class than the one it stands in");                \
        static_assert(std::is_base_of_v<Super, ThisType>, "TAVIX_DECLARE_OBJECT: the class must derive from its Base"); \
        return &s_TypeRecord;                                                                               \
    }                                                                                                       \
    static void RegisterClass();                                                                            \
                                                                                                            \
private:                                                                                                    \
    static TypeRecord s_TypeRecord;

#define TAVIX_DECLARE_VIRTUAL_TRANSFER(Class, Backend) void VirtualTransfer(Backend& transfer) override;

#define TAVIX_DECLARE_TRANSFER(Class)                                                                       \
    static_assert(std::is_same_v<ThisType, Class>, "TAVIX_DECLARE_TRANSFER follows TAVIX_DECLARE_OBJECT of the same class"); \
                                                                                                            \
public:                                                                                                     \
    template <class TransferFunction>                                                                       \
    void Transfer(TransferFunction& transfer);                                                              \
    using Super::VirtualTransfer;                                                                           \
    TAVIX_TRANSFER_BACKENDS(TAVIX_DECLARE_VIRTUAL_TRANSFER, Class)                                          \
                                                                                                            \
private:

#define TAVIX_IMPLEMENT_OBJECT(Class, ClassIDValue, ...)                                                    \
    TypeRecord Class::s_TypeRecord;                                                                         \
    void Class::RegisterClass()                                                                             \
    {                                                                                                       \
        static constexpr TypeOptions kOptions{__VA_ARGS__};                                                 \
        static_assert(kOptions.isAbstract || !std::is_abstract_v<Class>,                                   \
                      #Class " has pure virtual operations: register it with .isAbstract = true");          \
        static_assert(::ClassIDs::AgreesWithTable(#Class, ClassIDValue),                                    \
                      #Class ": its ClassID differs from Runtime/Objects/ClassIDs.h, or is one the table "   \
                      "gives another class");                                                               \
        RegisterObjectType(Super::GetTypeStatic(), ObjectFactoryFor<Class, kOptions.isAbstract>(), #Class,  \
                           ClassIDValue, static_cast<int>(sizeof(Class)), kOptions, &s_TypeRecord);         \
    }                                                                                                       \
    void RegisterClass_##Class();                                                                           \
    void RegisterClass_##Class()                                                                            \
    {                                                                                                       \
        Class::RegisterClass();                                                                             \
    }                                                                                                       \
    /* One name whatever the class's namespace, for the registration list the ClassID table drives. */      \
    extern "C" void TavixRegisterClass_##Class();                                                           \
    extern "C" void TavixRegisterClass_##Class()                                                            \
    {                                                                                                       \
        Class::RegisterClass();                                                                             \
    }

#define TAVIX_IMPLEMENT_VIRTUAL_TRANSFER(Class, Backend)                                                    \
    template void Class::Transfer(Backend& transfer);                                                       \
    void Class::VirtualTransfer(Backend& transfer)                                                          \
    {                                                                                                       \
        Transfer(transfer);                                                                                 \
    }

#define TAVIX_IMPLEMENT_TRANSFER(Class) TAVIX_TRANSFER_BACKENDS(TAVIX_IMPLEMENT_VIRTUAL_TRANSFER, Class)
