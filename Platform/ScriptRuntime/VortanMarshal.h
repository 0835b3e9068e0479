#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanTypes.h"

// Marshalling of managed objects for native calls. A class that native code may take as a record
// registers its three functions with VORTAN_MARSHALLING; only the marshaller below calls them.
// `managed` is the C++ object: the instance of a class, the data inside the box of a value type.

namespace System::Runtime::InteropServices
{
// What the marshaller raises for a type it cannot hand to native code.
VORTAN_DECLARE_EXCEPTION(MarshalDirectiveException, SystemException)
}

// A new marshal-directive exception with the message; the caller raises it (VortanApiRaiseException).
System::Runtime::InteropServices::MarshalDirectiveException* VortanMarshalDirectiveError(const char* message);

struct VortanMarshalFunctions
{
    int32_t nativeSize = 0; // bytes of the native record
    void (*toNative)(void* managed, void* native) = nullptr;
    void (*fromNative)(const void* native, void* managed) = nullptr;
    void (*cleanup)(void* native) = nullptr; // frees what toNative allocated
};

// What a type that cannot be marshalled names in its refusal.
struct VortanMarshalRefusalText
{
    const char* field;
    const char* type;        // the type's simple name
    bool referenceField;     // the field holds a managed reference (long message) or an unmarshallable type
};

// Raises MarshalDirectiveException: "Cannot marshal field 'f' of type 'T': Reference type field
// marshaling is not supported." for a reference field, "Cannot marshal field 'f' of type 'T'." otherwise.
[[noreturn]] void VortanRaiseMarshalRefusal(const VortanMarshalRefusalText& text);

// Records the class's entry; called from its member registration (VORTAN_MARSHALLING), so entries
// are complete once the metadata is.
void VortanRegisterMarshalling(VortanClass* klass, const VortanMarshalFunctions* functions);

// In a VORTAN_CLASS_BEGIN block: VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::nativePtr>).
#define VORTAN_MARSHALLING(functions) VortanRegisterMarshalling(builder.klass, &(functions))

// A class's entry: its own, or for a class that declares no instance fields, its nearest base's.
// Null when there is none.
const VortanMarshalFunctions* VortanMarshalFunctionsOf(VortanClass* klass);

// The native call a record is handed to.
using VortanNativeRecordCall = void (*)(void* record, void* context);

// Marshals the object into a zeroed native record, calls native(record, context), marshals the
// record back into the object and cleans the record up (also when the call raises). A null object
// raises NullReferenceException; a class without an entry ArgumentException; a refusing entry its
// MarshalDirectiveException before native is called.
void VortanMarshalCall(System::Object* object, VortanNativeRecordCall native, void* context);

// --- Entries ---------------------------------------------------------------------------------------
template <class M>
struct VortanMarshalMemberTraits;
template <class T, class F>
struct VortanMarshalMemberTraits<F T::*>
{
    using Class = T;
    using Field = F;
};

// A record of one plain value (integer, float, enum, native pointer) copied both ways.
template <auto Member>
inline constexpr VortanMarshalFunctions kVortanMarshalField = [] {
    using Traits = VortanMarshalMemberTraits<decltype(Member)>;
    using T = typename Traits::Class;
    using F = typename Traits::Field;
    static_assert(std::is_trivially_copyable_v<F> && (!std::is_pointer_v<F> || std::is_same_v<F, void*>),
                  "only plain values and native pointers marshal as copies");
    return VortanMarshalFunctions{
        .nativeSize = static_cast<int32_t>(sizeof(F)),
        .toNative = [](void* managed, void* native) { std::memcpy(native, &(static_cast<T*>(managed)->*Member), sizeof(F)); },
        .fromNative = [](const void* native, void* managed) { std::memcpy(&(static_cast<T*>(managed)->*Member), native, sizeof(F)); },
        .cleanup = [](void*) {},
    };
}();

// A class without fields: nothing crosses, nothing to free.
inline constexpr VortanMarshalFunctions kVortanMarshalNothing{
    .nativeSize = 0,
    .toNative = [](void*, void*) {},
    .fromNative = [](const void*, void*) {},
    .cleanup = [](void*) {},
};

// A type that cannot be marshalled: both directions raise, the clean-up does nothing.
template <const VortanMarshalRefusalText& Text>
inline constexpr VortanMarshalFunctions kVortanMarshalRefused{
    .nativeSize = 0,
    .toNative = [](void*, void*) { VortanRaiseMarshalRefusal(Text); },
    .fromNative = [](const void*, void*) { VortanRaiseMarshalRefusal(Text); },
    .cleanup = [](void*) {},
};
