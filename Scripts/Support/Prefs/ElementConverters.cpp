/*
 * Registers the callable types and the adaptors with the script runtime and defines each adaptor's
 * Adapt. Adapt creates a new adaptor, stores the specific callable in it and returns a general
 * callable bound to that adaptor's Invoke, so later calls pass through the adaptor to the stored
 * callable. Both macros write the Support:: qualifier themselves and are expanded at global scope.
 * The names and argument counts used here have to agree with the class declarations.
 */
#include "Scripts/Support/Prefs/ElementConverters.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/Support/ScriptImage.h"

namespace
{
// Shared by the callable types and the adaptors.
constexpr uint32_t kCallableType = kVortanTypeAttrPublic | kVortanTypeAttrSealed;
// Adapt looks Invoke up by name and argument count, so this must equal the number of parameters of
// an emitter adaptor's Invoke: values, bytes and index.
constexpr int kEmitterArguments = 3;
// Values and bytes; an appender takes no index.
constexpr int kAppenderArguments = 2;
} // namespace

// The registered name is the macro argument turned into text, so IntEmitter registers as
// "IntEmitter", and renaming the class also changes the name the runtime knows it by.
#define TAVIX_SUPPORT_REGISTER_CALLABLE(Name)                                                                   \
    VORTAN_CLASS_BEGIN(Support::Name, Support::kImage, Support::kNamespace, #Name, kCallableType)            \
        VORTAN_METHOD(Invoke, kVortanMethodSlot);                                                                  \
        VORTAN_METHOD(BeginInvoke, kVortanMethodSlot);                                                             \
        VORTAN_METHOD(EndInvoke, kVortanMethodSlot);                                                               \
    VORTAN_CLASS_END()

// An adaptor's registration and its Adapt: the general callable over the adaptor's own Invoke.
#define TAVIX_SUPPORT_REGISTER_ADAPTOR(Name, Specific, General, arguments)                                      \
    VORTAN_CLASS_BEGIN(Support::Name, Support::kImage, Support::kNamespace, #Name, kCallableType)            \
        VORTAN_FIELD(wrapped, kVortanFieldAttrPrivate);                                                          \
        VORTAN_METHOD(Adapt, kVortanMethodAttrPublic);                                                           \
        VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);                                                          \
    VORTAN_CLASS_END()                                                                                           \
    Support::General* Support::Name::Adapt(Specific* specific)                                                   \
    {                                                                                                            \
        static VortanMethod* const s_Invoke = VortanApiClassGetMethodFromName(StaticClass(), "Invoke", arguments); \
        Name* adaptor = VortanNew<Name>();                                                                       \
        adaptor->wrapped = specific;                                                                             \
        return VortanDelegateForMethod<General>(adaptor, s_Invoke);                                              \
    }

// The first two are the general callables that Adapt returns; the others are the specific ones it
// wraps. In the adaptors registered after them, the Invoke lookup happens on the first Adapt call
// of each adaptor type and is kept in a static local, while the adaptor object is new on each
// call. Adapt stores the callable as given, so a null one shows up when the result is invoked, not
// when it is made.
TAVIX_SUPPORT_REGISTER_CALLABLE(ElementEmitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(ElementAppender)
TAVIX_SUPPORT_REGISTER_CALLABLE(IntEmitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(FloatEmitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(Vector2Emitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(Vector3Emitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(QuaternionEmitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(ColourEmitter)
TAVIX_SUPPORT_REGISTER_CALLABLE(IntAppender)
TAVIX_SUPPORT_REGISTER_CALLABLE(FloatAppender)
TAVIX_SUPPORT_REGISTER_CALLABLE(Vector2Appender)
TAVIX_SUPPORT_REGISTER_CALLABLE(Vector3Appender)
TAVIX_SUPPORT_REGISTER_CALLABLE(QuaternionAppender)
TAVIX_SUPPORT_REGISTER_CALLABLE(ColourAppender)

TAVIX_SUPPORT_REGISTER_ADAPTOR(IntEmitterAdaptor, IntEmitter, ElementEmitter, kEmitterArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(FloatEmitterAdaptor, FloatEmitter, ElementEmitter, kEmitterArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(Vector2EmitterAdaptor, Vector2Emitter, ElementEmitter, kEmitterArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(Vector3EmitterAdaptor, Vector3Emitter, ElementEmitter, kEmitterArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(QuaternionEmitterAdaptor, QuaternionEmitter, ElementEmitter, kEmitterArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(ColourEmitterAdaptor, ColourEmitter, ElementEmitter, kEmitterArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(IntAppenderAdaptor, IntAppender, ElementAppender, kAppenderArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(FloatAppenderAdaptor, FloatAppender, ElementAppender, kAppenderArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(Vector2AppenderAdaptor, Vector2Appender, ElementAppender, kAppenderArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(Vector3AppenderAdaptor, Vector3Appender, ElementAppender, kAppenderArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(QuaternionAppenderAdaptor, QuaternionAppender, ElementAppender, kAppenderArguments)
TAVIX_SUPPORT_REGISTER_ADAPTOR(ColourAppenderAdaptor, ColourAppender, ElementAppender, kAppenderArguments)
