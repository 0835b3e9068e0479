#pragma once

#include <cstdint>

// The script runtime's handle types and metadata constants. The handles are opaque to engine code;
// their definitions live in VortanMetadata.h for the layer and the registration templates.
struct VortanClass;
struct VortanField;
struct VortanMethod;
struct VortanType;
struct VortanImage;
struct VortanAssembly;
struct VortanDomain;
struct VortanThread;

namespace System
{
class Object;
class String;
class Array;
class Exception;
class Type;
class Delegate;
class MulticastDelegate;
} // namespace System

// Element-type codes of type signatures (ECMA-335 Partition II, 23.1.16).
enum VortanTypeCode : int32_t
{
    kVortanTypeEnd = 0x00,
    kVortanTypeVoid = 0x01,
    kVortanTypeBoolean = 0x02,
    kVortanTypeChar = 0x03,
    kVortanTypeI1 = 0x04,
    kVortanTypeU1 = 0x05,
    kVortanTypeI2 = 0x06,
    kVortanTypeU2 = 0x07,
    kVortanTypeI4 = 0x08,
    kVortanTypeU4 = 0x09,
    kVortanTypeI8 = 0x0A,
    kVortanTypeU8 = 0x0B,
    kVortanTypeR4 = 0x0C,
    kVortanTypeR8 = 0x0D,
    kVortanTypeString = 0x0E,
    kVortanTypePtr = 0x0F,
    kVortanTypeValueType = 0x11,
    kVortanTypeClass = 0x12,
    kVortanTypeGenericInst = 0x15,
    kVortanTypeI = 0x18,
    kVortanTypeU = 0x19,
    kVortanTypeObject = 0x1C,
    kVortanTypeSZArray = 0x1D,
};

// Type attribute bits (ECMA-335 TypeAttributes).
enum : uint32_t
{
    kVortanTypeAttrNotPublic = 0x0,
    kVortanTypeAttrPublic = 0x1,
    kVortanTypeAttrNestedPublic = 0x2,
    kVortanTypeAttrNestedPrivate = 0x3,
    kVortanTypeAttrVisibilityMask = 0x7,
    kVortanTypeAttrInterface = 0x20,
    kVortanTypeAttrAbstract = 0x80,
    kVortanTypeAttrSealed = 0x100,
    kVortanTypeAttrSerializable = 0x2000,
};

// Field attribute bits (ECMA-335 FieldAttributes); the access level is the low three bits.
enum : uint32_t
{
    kVortanFieldAttrPrivate = 0x1,
    kVortanFieldAttrFamily = 0x4,
    kVortanFieldAttrPublic = 0x6,
    kVortanFieldAttrAccessMask = 0x7,
    kVortanFieldAttrStatic = 0x10,
    kVortanFieldAttrInitOnly = 0x20,
    kVortanFieldAttrLiteral = 0x40,
    kVortanFieldAttrNotSerialized = 0x80,
};

// Method attribute bits (ECMA-335 MethodAttributes).
enum : uint32_t
{
    kVortanMethodAttrPrivate = 0x1,
    kVortanMethodAttrFamily = 0x4,
    kVortanMethodAttrPublic = 0x6,
    kVortanMethodAttrAccessMask = 0x7,
    kVortanMethodAttrStatic = 0x10,
    kVortanMethodAttrVirtual = 0x40,
    kVortanMethodAttrAbstract = 0x400,
    kVortanMethodAttrSpecialName = 0x800,
};

// GC handles: 32-bit, 0 is never a valid handle.
using VortanGCHandle = uint32_t;

// The calling thread's managed code sees a method through this: (method, target, argument slots).
// Value arguments are passed as pointers to their values, references as the references themselves,
// by-reference parameters as the address of the variable. Returns the result (boxed for value types,
// null for void). May throw VortanManagedException.
using VortanInvoker = System::Object* (*)(VortanMethod* method, void* target, void** arguments);
// The call of a parameterless void instance method of a reference class, for callers that make it
// every frame: no argument slots and no per-call checks. A managed exception stops inside and goes to
// the direct-call exception hook with the caller's context number. method is the VortanMethod.
using VortanDirectCall = void (*)(void* target, void* method, int32_t context);

// An internal call's implementation, stored without its signature.
using VortanInternalCallFunction = void (*)();

// One constructor argument of an attribute as its class was declared with it: an integer (enums and
// booleans too), a floating-point value, a text or a class (typeof).
struct VortanAttributeArgument
{
    enum Kind : uint8_t
    {
        kInteger,
        kFloat,
        kString,
        kClass,
    };
    Kind kind = kInteger;
    int64_t integer = 0;
    double floating = 0.0;
    const char* string = nullptr; // static text
    VortanClass* klass = nullptr;
};
