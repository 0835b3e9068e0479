/*
 * Lets callables over typed lists be called through two general signatures that carry the list as
 * a plain System::Object. Two macros generate the delegate types, whose methods forward to the
 * runtime's delegate helpers, and two more generate the adaptors. A call runs from the general
 * callable into the adaptor's Invoke, through CastList, and on to the callable held in wrapped.
 * Emitters read from arrays while appenders add to growable lists, so the two directions expect
 * different list classes for the same element kind. Adapt is only declared here; its definition
 * comes from the macro that registers the adaptor.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanAsyncCall.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"

// The stored lists' element converters: an emitter packs element `index` of a list at the packing
// cursor, an appender unpacks one element there and appends it. One callable type per signature (a
// delegate type of the script runtime: target, function, chain), one adaptor per conversion from a
// kind's own signature to the general one the packing loops take.
namespace Support
{
using StoredBytes = System::ArrayOf<uint8_t>;

// A callable type (list, bytes, index) -> nothing over the list type.
#define TAVIX_SUPPORT_EMITTER_TYPE(Name, ListType)                                                              \
    class Name : public System::MulticastDelegate                                                                \
    {                                                                                                            \
        VORTAN_CLASS(Name, System::MulticastDelegate)                                                            \
                                                                                                                 \
    public:                                                                                                      \
        void Invoke(ListType values, StoredBytes* bytes, int32_t index)                                          \
        {                                                                                                        \
            VortanDelegateCall<void, ListType, StoredBytes*, int32_t>(this, values, bytes, index);               \
        }                                                                                                        \
        System::IAsyncResult* BeginInvoke(ListType values, StoredBytes* bytes, int32_t index,                    \
                                          System::AsyncCallback* callback, System::Object* state)                \
        {                                                                                                        \
            return VortanDelegateBeginInvoke(this, callback, state, values, bytes, index);                       \
        }                                                                                                        \
        void EndInvoke(System::IAsyncResult* result) { VortanDelegateEndInvoke<void>(this, result); }            \
    };

// A callable type (list, bytes) -> nothing over the list type.
#define TAVIX_SUPPORT_APPENDER_TYPE(Name, ListType)                                                             \
    class Name : public System::MulticastDelegate                                                                \
    {                                                                                                            \
        VORTAN_CLASS(Name, System::MulticastDelegate)                                                            \
                                                                                                                 \
    public:                                                                                                      \
        void Invoke(ListType values, StoredBytes* bytes)                                                         \
        {                                                                                                        \
            VortanDelegateCall<void, ListType, StoredBytes*>(this, values, bytes);                               \
        }                                                                                                        \
        System::IAsyncResult* BeginInvoke(ListType values, StoredBytes* bytes, System::AsyncCallback* callback,  \
                                          System::Object* state)                                                 \
        {                                                                                                        \
            return VortanDelegateBeginInvoke(this, callback, state, values, bytes);                              \
        }                                                                                                        \
        void EndInvoke(System::IAsyncResult* result) { VortanDelegateEndInvoke<void>(this, result); }            \
    };

// The general signatures the packing loops call.
TAVIX_SUPPORT_EMITTER_TYPE(ElementEmitter, System::Object*)
TAVIX_SUPPORT_APPENDER_TYPE(ElementAppender, System::Object*)

TAVIX_SUPPORT_EMITTER_TYPE(IntEmitter, System::ArrayOf<int32_t>*)
TAVIX_SUPPORT_EMITTER_TYPE(FloatEmitter, System::ArrayOf<float>*)
TAVIX_SUPPORT_EMITTER_TYPE(Vector2Emitter, System::ArrayOf<TavixEngine::Vector2>*)
TAVIX_SUPPORT_EMITTER_TYPE(Vector3Emitter, System::ArrayOf<TavixEngine::Vector3>*)
TAVIX_SUPPORT_EMITTER_TYPE(QuaternionEmitter, System::ArrayOf<TavixEngine::Quaternion>*)
TAVIX_SUPPORT_EMITTER_TYPE(ColourEmitter, System::ArrayOf<TavixEngine::Color>*)

TAVIX_SUPPORT_APPENDER_TYPE(IntAppender, System::Collections::Generic::List<int32_t>*)
TAVIX_SUPPORT_APPENDER_TYPE(FloatAppender, System::Collections::Generic::List<float>*)
TAVIX_SUPPORT_APPENDER_TYPE(Vector2Appender, System::Collections::Generic::List<TavixEngine::Vector2>*)
TAVIX_SUPPORT_APPENDER_TYPE(Vector3Appender, System::Collections::Generic::List<TavixEngine::Vector3>*)
TAVIX_SUPPORT_APPENDER_TYPE(QuaternionAppender, System::Collections::Generic::List<TavixEngine::Quaternion>*)
TAVIX_SUPPORT_APPENDER_TYPE(ColourAppender, System::Collections::Generic::List<TavixEngine::Color>*)

#undef TAVIX_SUPPORT_EMITTER_TYPE
#undef TAVIX_SUPPORT_APPENDER_TYPE

// The adaptors' cast of the list: the list's own class is the one a packing loop hands over, so it is
// compared first; anything else takes the checked cast (null passes, another type is InvalidCastException).
template <class ListType>
ListType CastList(System::Object* values)
{
    using Target = std::remove_pointer_t<ListType>;
    // The null test has to come first, because the class is read through the pointer. The
    // comparison is for the exact class, so a match makes the static_cast valid without a further
    // check, while an object of a class derived from Target does not match and goes on to the
    // checked cast below. With ListType System::ArrayOf<int32_t>*, Target is
    // System::ArrayOf<int32_t>: an array of int32_t returns here at once, whereas an array of
    // float or a List<int32_t> falls through.
    if (values != nullptr && values->m_VortanClass == Target::StaticClass())
        return static_cast<ListType>(values);
    // Reached by null and by objects whose class is not exactly Target. VortanCast is given the
    // class itself while static_cast above is given the pointer type, which is why Target is
    // ListType with its pointer removed. Since null comes back as null, the wrapped callable
    // receives a null list and has to deal with it. A list of the wrong type throws while the
    // arguments of the wrapped call are still being evaluated, so that callable is never entered
    // and neither the list nor the bytes are touched by it.
    return VortanCast<Target>(values);
}

// An adaptor from the specific callable type to the general one. Adapt makes the general callable whose
// target is the adaptor and whose function is the adaptor's Invoke; Invoke casts the list (null passes,
// another type is InvalidCastException) and calls the wrapped callable (NullReferenceException when none).
#define TAVIX_SUPPORT_EMITTER_ADAPTOR(Name, Specific, ListType)                                                 \
    class Name : public System::Object                                                                           \
    {                                                                                                            \
        VORTAN_CLASS(Name, System::Object)                                                                       \
                                                                                                                 \
    public:                                                                                                      \
        static ElementEmitter* Adapt(Specific* specific);                                                        \
        void Invoke(System::Object* values, StoredBytes* bytes, int32_t index)                                   \
        {                                                                                                        \
            VortanNotNull(wrapped)->Invoke(CastList<ListType>(values), bytes, index);                            \
        }                                                                                                        \
        Specific* wrapped = nullptr;                                                                             \
    };

// The appender side has no index, since each call adds its element to the list it is given. The
// two parameters of Invoke must match kAppenderArguments, the count Adapt uses to look the method
// up, so a change to the parameter list needs the constant changed with it. The adaptor is an
// ordinary object and not a delegate; only what Adapt returns is one. In Invoke the check of
// wrapped is sequenced before the arguments, so with no callable stored the null failure comes
// first, even if the list is also of the wrong type.
#define TAVIX_SUPPORT_APPENDER_ADAPTOR(Name, Specific, ListType)                                                \
    class Name : public System::Object                                                                           \
    {                                                                                                            \
        VORTAN_CLASS(Name, System::Object)                                                                       \
                                                                                                                 \
    public:                                                                                                      \
        static ElementAppender* Adapt(Specific* specific);                                                       \
        void Invoke(System::Object* values, StoredBytes* bytes)                                                  \
        {                                                                                                        \
            VortanNotNull(wrapped)->Invoke(CastList<ListType>(values), bytes);                                   \
        }                                                                                                        \
        Specific* wrapped = nullptr;                                                                             \
    };

// The third argument must name the same list type as the callable's own declaration above, because
// the result of CastList goes straight into that callable's Invoke; unrelated list classes would
// not compile. As an example, IntEmitterAdaptor::Adapt(e) gives an ElementEmitter; calling it with
// (values, bytes, 2) enters IntEmitterAdaptor::Invoke, casts values to System::ArrayOf<int32_t>*
// and calls e with that array, the same bytes and index 2. A new element kind needs a callable
// type and an adaptor for each direction, and a registration for each of those four classes.
TAVIX_SUPPORT_EMITTER_ADAPTOR(IntEmitterAdaptor, IntEmitter, System::ArrayOf<int32_t>*)
TAVIX_SUPPORT_EMITTER_ADAPTOR(FloatEmitterAdaptor, FloatEmitter, System::ArrayOf<float>*)
TAVIX_SUPPORT_EMITTER_ADAPTOR(Vector2EmitterAdaptor, Vector2Emitter, System::ArrayOf<TavixEngine::Vector2>*)
TAVIX_SUPPORT_EMITTER_ADAPTOR(Vector3EmitterAdaptor, Vector3Emitter, System::ArrayOf<TavixEngine::Vector3>*)
TAVIX_SUPPORT_EMITTER_ADAPTOR(QuaternionEmitterAdaptor, QuaternionEmitter, System::ArrayOf<TavixEngine::Quaternion>*)
TAVIX_SUPPORT_EMITTER_ADAPTOR(ColourEmitterAdaptor, ColourEmitter, System::ArrayOf<TavixEngine::Color>*)

TAVIX_SUPPORT_APPENDER_ADAPTOR(IntAppenderAdaptor, IntAppender, System::Collections::Generic::List<int32_t>*)
TAVIX_SUPPORT_APPENDER_ADAPTOR(FloatAppenderAdaptor, FloatAppender, System::Collections::Generic::List<float>*)
TAVIX_SUPPORT_APPENDER_ADAPTOR(Vector2AppenderAdaptor, Vector2Appender,
                               System::Collections::Generic::List<TavixEngine::Vector2>*)
TAVIX_SUPPORT_APPENDER_ADAPTOR(Vector3AppenderAdaptor, Vector3Appender,
                               System::Collections::Generic::List<TavixEngine::Vector3>*)
TAVIX_SUPPORT_APPENDER_ADAPTOR(QuaternionAppenderAdaptor, QuaternionAppender,
                               System::Collections::Generic::List<TavixEngine::Quaternion>*)
TAVIX_SUPPORT_APPENDER_ADAPTOR(ColourAppenderAdaptor, ColourAppender,
                               System::Collections::Generic::List<TavixEngine::Color>*)

#undef TAVIX_SUPPORT_EMITTER_ADAPTOR
#undef TAVIX_SUPPORT_APPENDER_ADAPTOR
} // namespace Support
