#include "Scripts/EngineApi/EngineApi.h"

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/StringFormatter.h"
#include "Scripts/EngineApi/TavixException.h"
#include "Scripts/EngineApi/UrlHelper.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"
#include "Scripts/EngineApi/Keyframe.h"
#include "Scripts/EngineApi/ValueWrappers.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::StackTraceUtility, kImage, "TavixEngine", "StackTraceUtility",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(s_ProjectFolder, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ExtractStackTrace, kVortanMethodAttrPublic);
    VORTAN_METHOD(PostprocessStacktrace, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ExtractStringFromExceptionInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetProjectFolder, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::UnhandledExceptionHandler, kImage, "TavixEngine", "UnhandledExceptionHandler",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(RegisterUECatcher, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SerializeField, kImage, "TavixEngine", "SerializeField", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SerializePrivateVariables, kImage, "TavixEngine", "SerializePrivateVariables",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::DefaultExecutionOrder, kImage, "TavixEngine", "DefaultExecutionOrder",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(order, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_order, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Serialization::FormerlySerializedAsAttribute, kImage, "TavixEngine.Serialization",
                   "FormerlySerializedAsAttribute", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_oldName, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetOldName, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::String* StackTraceUtility::s_ProjectFolder = nullptr;

namespace
{
constexpr const char* kOwnFrames = "TavixEngine.StackTraceUtility.";

// The lines of text that do not contain pattern.
std::string WithoutLinesContaining(const std::string& text, const char* pattern)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find(pattern) == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}
} // namespace

System::String* StackTraceUtility::ExtractStackTrace()
{
    const std::string trace = VortanApiStackTraceCurrent()->ToUtf8();
    return System::String::New(WithoutLinesContaining(trace, kOwnFrames).c_str());
}

System::String* StackTraceUtility::PostprocessStacktrace(System::String* trace, bool stripEngineInternalInformation)
{
    if (trace == nullptr)
        return System::String::New("");
    std::string text = trace->ToUtf8();
    if (stripEngineInternalInformation)
        text = WithoutLinesContaining(text, kOwnFrames);
    const std::string folder = s_ProjectFolder != nullptr ? s_ProjectFolder->ToUtf8() : std::string();
    for (size_t at; !folder.empty() && (at = text.find(folder)) != std::string::npos;)
        text.erase(at, folder.size());
    return System::String::New(text.c_str());
}

void StackTraceUtility::ExtractStringFromExceptionInternal(System::Object* exception, System::String*& message,
                                                           System::String*& stackTrace)
{
    if (exception == nullptr)
        VortanRaiseArgumentNull("exception");
    System::Exception* managed = VortanCast<System::Exception>(exception);
    const std::string className = VortanClassFullName(managed->m_VortanClass);
    const std::string text = managed->get_Message() != nullptr ? managed->get_Message()->ToUtf8() : std::string();
    message = System::String::New(text.empty() ? className.c_str() : (className + ": " + text).c_str());
    stackTrace = managed->get_StackTrace() != nullptr ? managed->get_StackTrace() : System::String::New("");
}

void StackTraceUtility::SetProjectFolder(System::String* folder)
{
    s_ProjectFolder = folder;
}

namespace
{
// Logged through the engine; the engine then decides whether the process goes on.
void CatchUnhandled(System::Exception* exception)
{
    try
    {
        VortanCallInternal<DebugLogHandler_Internal_LogException>(exception, nullptr);
        VortanCallInternal<UnhandledExceptionHandler_NativeUnhandledExceptionHandler>();
    }
    catch (const VortanManagedException&)
    {
        // A call the engine does not provide (yet) ends the report; nothing may escape the catcher.
    }
}
} // namespace

void UnhandledExceptionHandler::RegisterUECatcher()
{
    VortanApiSetUnhandledExceptionHook(&CatchUnhandled);
}

void TavixEngine::LinkEngineApi()
{
    // One reference per registering unit of the image, so that the linker keeps every class.
    static const VortanClass* volatile s_Units[] = {
        Object::StaticClass(),
        Vector2::StaticClass(),
        Vector3::StaticClass(),
        Vector4::StaticClass(),
        Quaternion::StaticClass(),
        Matrix4x4::StaticClass(),
        Mathf::StaticClass(),
        Random::StaticClass(),
        FloatLimits::StaticClass(),
        Color::StaticClass(),
        Color32::StaticClass(),
        LayerMask::StaticClass(),
        Rect::StaticClass(),
        Ray::StaticClass(),
        Bounds::StaticClass(),
        UIVertex::StaticClass(),
        StringFormatter::StaticClass(),
        TavixException::StaticClass(),
        UrlHelper::StaticClass(),
        Font::StaticClass(),
        TextGenerator::StaticClass(),
        PropertyAttribute::StaticClass(),
        ISerializationCallbackReceiver::StaticClass(),
        Keyframe::StaticClass(),
        AnimationCurve::StaticClass(),
        Gradient::StaticClass(),
        RectOffset::StaticClass(),
        GUIStyle::StaticClass(),
        SetupCoroutine::StaticClass(),
        Component::StaticClass(),
        GameObject::StaticClass(),
        Transform::StaticClass(),
        VortanBehaviour::StaticClass(),
        AttributeHelperEngine::StaticClass(),
    };
    (void)s_Units;
}
