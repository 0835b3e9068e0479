/*
 * Builds the stack texts for the engine's log and reports exceptions that no script caught. Text
 * is made by walking the thread's recorded frames or an exception's inner chain, and a separate
 * pass rewrites a finished trace line by line. Both the formatter and that pass read the shared
 * project folder, so it has to be set before paths can be shortened. An uncaught exception enters
 * through the registered hook, is logged with its inner exceptions, and then control goes to the
 * engine's native handler.
 */
#include "Scripts/EngineApi/StackTraceUtility.h"

#include <string>
#include <string_view>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanFrames.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::StackTraceUtility, kImage, "TavixEngine", "StackTraceUtility",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(projectFolder, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SetProjectFolder, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ExtractStackTrace, kVortanMethodAttrPublic);
    VORTAN_METHOD(ExtractStringFromExceptionInternal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(IsRuntimeFrameType, kVortanMethodAttrPrivate);
    VORTAN_METHOD(PostprocessStacktrace, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::UnhandledExceptionEventArgs, kImage, "TavixEngine", "UnhandledExceptionEventArgs",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(exceptionObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(isTerminating, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_ExceptionObject, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::UnhandledExceptionHandler, kImage, "TavixEngine", "UnhandledExceptionHandler",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(RegisterUECatcher, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnUnhandledException, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LogExceptionChain, kVortanMethodAttrPrivate);
    VORTAN_METHOD(NativeUnhandledExceptionHandler, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

System::String* StackTraceUtility::projectFolder = nullptr;

namespace
{
// The texts the formatter writes and the postprocessing looks for. A role names one text everywhere.
namespace Text
{
constexpr std::string_view kNamespaceSeparator = ".";
constexpr std::string_view kMemberSeparator = ":";
constexpr std::string_view kArgumentOpening = "(";
constexpr std::string_view kArgumentSeparator = ", ";
constexpr std::string_view kClosing = ")";
constexpr std::string_view kLocationOpening = " (at ";
constexpr std::string_view kLineBreak = "\n";
constexpr std::string_view kBackslash = "\\";
constexpr std::string_view kSlash = "/";
constexpr std::string_view kMessageSeparator = ": ";
constexpr std::string_view kRethrowPrefix = "Rethrow as ";
constexpr const char* kNullExceptionMessage = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotAnExceptionMessage = "ExtractStringFromExceptionInternal called with an object that is not an exception";
// The script runtime's own frames.
constexpr std::string_view kRuntimePrefixes[] = {"System.", "Vortan.", "VortanRuntime.", "Internal.", "Interop.", "Runtime."};
constexpr std::string_view kSkipPrefix = "<frames omitted>";
// With stripping on, the trace ends at this frame: the line itself and everything after it are
// left out.
constexpr std::string_view kStopPrefix = "TavixEngine.SetupCoroutine:";
// The same characters as the location opening, so cutting here removes the location that
// FormatStackTrace appended.
constexpr std::string_view kCutText = " (at ";
// These are searched for anywhere in a line, so a leading "at " does not hide them.
constexpr std::string_view kDropTexts[] = {"TavixEngine.StackTraceUtility:", "TavixEngine.DebugLogHandler:",
                                           "TavixEngine.ScriptLogger:"};
constexpr std::string_view kDropPairPrefix = "[Internal";
constexpr std::string_view kLeadingText = "at ";
constexpr std::string_view kBracketOpening = "[0x";
constexpr std::string_view kBracketClosing = "]";
constexpr std::string_view kRemovedText = "<unknown file>";
constexpr std::string_view kFileMarker = " in: ";
} // namespace Text

// The frames that log on behalf of a script keep no location: the script's own frame above them has it.
constexpr std::string_view kEngineFrameNamespace = "TavixEngine";
struct SkippedFrame
{
    std::string_view method; // empty: any method of the type
    std::string_view type;
    std::string_view space;
};
// Type and namespace must both match exactly. Application is listed for one method only, so its
// other methods keep their locations.
constexpr SkippedFrame kSkippedFrames[] = {
    {"", "Debug", kEngineFrameNamespace},
    {"", "ScriptLogger", kEngineFrameNamespace},
    {"", "DebugLogHandler", kEngineFrameNamespace},
    {"", "Assert", "TavixEngine.Assertions"},
    {"CallLogCallback", "Application", kEngineFrameNamespace},
};

// The counts are tied to the texts by the assertions: "at " has 3 characters and " in: " has 5, so
// editing a text without its count fails the build.
constexpr size_t kLeadingTextCut = 3;
constexpr size_t kFileMarkerCut = 5;
static_assert(Text::kLeadingText.size() == kLeadingTextCut, "a leading text loses exactly its own characters");
static_assert(Text::kFileMarker.size() == kFileMarkerCut, "the file marker is replaced exactly");

// Starting reservations, not limits: a longer text just makes the string grow.
constexpr size_t kExceptionTextCapacity = 512;
constexpr size_t kFrameTextCapacity = 255;

// Built into a fresh string: replacing in place lets gcc's optimiser see an overlapping copy.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern would be found at the same position again and again without moving start,
    // so the loop would never end.
    if (from.empty())
        return;
    std::string result;
    size_t start = 0;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start))
    {
        // Copies the stretch before the match, then the replacement. For "C:\A" with backslash to
        // slash, the match is at 2, "C:" and "/" are appended, and the search goes on from 3.
        // Inserted text is not searched again.
        result.append(text, start, at - start).append(to);
        start = at + from.size();
    }
    result.append(text, start);
    text.swap(result);
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens the count to what is there, so a text shorter than the prefix compares
    // unequal instead of failing.
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view kWhitespace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kWhitespace);
    // A blank text has no first character to keep, and npos as a start position would make substr
    // throw.
    if (first == std::string_view::npos)
        return {};
    // For "  ab " first is 2 and the last kept character is at 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
}

std::string Utf8(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : std::string();
}

std::string FolderText()
{
    // Read again for each text, so a changed folder takes effect with the next call.
    return Utf8(StackTraceUtility::projectFolder);
}

bool IsRuntimeFrameLine(std::string_view line)
{
    // The prefixes end in a dot, so a type such as "SystemTools.Timer" does not count as a runtime
    // frame.
    for (std::string_view prefix : Text::kRuntimePrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

bool IsSkippedEngineFrame(std::string_view method, std::string_view type, std::string_view space)
{
    for (const SkippedFrame& skipped : kSkippedFrames)
        if (type == skipped.type && space == skipped.space && (skipped.method.empty() || method == skipped.method))
            return true;
    return false;
}

// The current thread's frames, innermost first, without the capturing utility's own frame.
std::vector<ScriptStackFrame> CaptureFrames()
{
    const VortanFrameStack& stack = t_VortanFrames;
    // The depth is limited to the array's capacity before it is used as an index, so a larger
    // count cannot read past the stored frames.
    const int recorded = stack.depth < VortanFrameStack::kCapacity ? stack.depth : VortanFrameStack::kCapacity;
    std::vector<ScriptStackFrame> frames;
    frames.reserve(static_cast<size_t>(recorded));
    // The stack is stored outermost first, so it is read backwards. Only the method is known here,
    // and the null file name makes FormatStackTrace leave out the location.
    for (int i = recorded - 1; i >= 0; --i)
        frames.push_back({stack.frames[i], nullptr, 0});
    // Removes at most one frame, and only at the innermost position. Frames of this class further
    // out stay in the list.
    if (!frames.empty() && frames.front().method != nullptr &&
        frames.front().method->klass == StackTraceUtility::StaticClass())
        frames.erase(frames.begin());
    return frames;
}

System::String* FormatCurrentStack()
{
    const std::vector<ScriptStackFrame> frames = CaptureFrames();
    return StackTraceUtility::FormatStackTrace(frames);
}
} // namespace

void StackTraceUtility::SetProjectFolder(System::String* folder)
{
    std::string text = VortanNotNull(folder)->ToUtf8();
    // Stored with forward slashes because both readers convert a path's separators before they
    // compare it with the folder.
    ReplaceAll(text, Text::kBackslash, Text::kSlash);
    projectFolder = System::String::New(text.data(), text.size());
}

System::String* StackTraceUtility::ExtractStackTrace()
{
    return FormatCurrentStack();
}

System::String* StackTraceUtility::FormatStackTrace(std::span<const ScriptStackFrame> frames)
{
    std::string text;
    text.reserve(kFrameTextCapacity);
    const std::string folder = FolderText();
    for (const ScriptStackFrame& frame : frames)
    {
        // A frame without a method or class yields no line at all, not an empty one.
        if (frame.method == nullptr || frame.method->klass == nullptr)
            continue;
        const VortanClass* type = frame.method->klass;
        // A string_view must not be built from a null pointer, so missing names are replaced
        // before the conversion.
        const std::string_view space = type->namespaze != nullptr ? type->namespaze : "";
        const std::string_view typeName = type->name != nullptr ? type->name : "";
        if (!space.empty())
            text.append(space).append(Text::kNamespaceSeparator);
        // A method Run with an Int32 and a String parameter in Game.Player becomes
        // "Game.Player:Run(Int32, String)". Without a namespace the line starts at "Player", with
        // no leading dot.
        text.append(typeName).append(Text::kMemberSeparator).append(frame.method->name).append(Text::kArgumentOpening);
        for (size_t i = 0; i < frame.method->parameters.size(); ++i)
        {
            const VortanType* parameter = frame.method->parameters[i];
            // Unlike a missing method, a missing parameter type aborts the whole text with a null
            // reference exception.
            if (parameter == nullptr || parameter->klass == nullptr)
                VortanRaiseNullReference();
            if (i != 0)
                text.append(Text::kArgumentSeparator);
            text.append(parameter->klass->name);
        }
        text.append(Text::kClosing);
        if (frame.fileName != nullptr && !IsSkippedEngineFrame(frame.method->name, typeName, space))
        {
            std::string file = frame.fileName;
            // The comparison uses a copy with forward slashes. Each replacement is one character
            // for one, so the folder's length also fits the original path: with folder "C:/Game/",
            // "C:\Game\Assets\A.cs" becomes "Assets\A.cs" and keeps its own separators.
            std::string separators = file;
            ReplaceAll(separators, Text::kBackslash, Text::kSlash);
            if (!folder.empty() && StartsWith(separators, folder))
                file.erase(0, folder.size());
            text.append(Text::kLocationOpening).append(file).append(Text::kMemberSeparator);
            text.append(std::to_string(frame.line)).append(Text::kClosing);
        }
        text.append(Text::kLineBreak);
    }
    return System::String::New(text.data(), text.size());
}

System::String* StackTraceUtility::ExtractStringFromExceptionInternal(System::Object* exceptionObject,
                                                                     System::String*& message,
                                                                     System::String*& stackTrace)
{
    // Both argument checks run before message and stackTrace are assigned, so a rejected call
    // leaves the caller's variables as they were.
    if (exceptionObject == nullptr)
        VortanThrow<System::ArgumentException>(Text::kNullExceptionMessage);
    System::Exception* current = VortanAs<System::Exception>(exceptionObject);
    if (current == nullptr)
        VortanThrow<System::ArgumentException>(Text::kNotAnExceptionMessage);

    const std::string ownTrace = Utf8(current->get_StackTrace());
    std::string builder;
    // The doubled size leaves room for rethrow lines and the current stack. It is only an estimate
    // taken from the outermost exception.
    builder.reserve(ownTrace.empty() ? kExceptionTextCapacity : ownTrace.size() * 2);
    message = System::String::Empty();
    std::string accumulated;
    std::string trace;
    for (;;)
    {
        // Each pass puts the current exception's trace in front of what the outer ones left. For A
        // wrapping B, the first pass leaves "Rethrow as A: ..." and A's trace, and the second puts
        // B's trace before them.
        trace = Utf8(current->get_StackTrace());
        if (!accumulated.empty())
            trace.append(Text::kLineBreak).append(accumulated);
        std::string head = VortanClassFullName(current->m_VortanClass);
        const std::string text = Utf8(current->get_Message());
        // A message of only whitespace leaves the type name alone, without a dangling ": ". Any
        // other message is added untrimmed.
        if (!Trimmed(text).empty())
            head.append(Text::kMessageSeparator).append(text);
        // Overwritten on each pass, so the innermost exception's text is what remains when the
        // loop ends.
        message = System::String::New(head.data(), head.size());
        System::Exception* inner = current->get_InnerException();
        if (inner == nullptr)
            break;
        // Reached only when there is an inner exception, so the innermost one never gets a rethrow
        // line.
        trace = std::string(Text::kRethrowPrefix).append(head).append(Text::kLineBreak).append(trace);
        current = inner;
        accumulated = trace;
    }
    builder.append(trace).append(Text::kLineBreak);
    // The traces describe where the exceptions arose; this adds the stack of the thread that is
    // asking for the text.
    builder.append(Utf8(FormatCurrentStack()));
    stackTrace = System::String::New(builder.data(), builder.size());
    return stackTrace;
}

bool StackTraceUtility::IsRuntimeFrameType(System::Object* line)
{
    // Applies the same prefix test as the stripping below. The cast and the null check come first,
    // since the test needs real text.
    return IsRuntimeFrameLine(VortanNotNull(VortanCast<System::String>(line))->ToUtf8());
}

System::String* StackTraceUtility::PostprocessStacktrace(System::String* trace, bool strip)
{
    if (trace == nullptr)
        return System::String::Empty();
    const std::string input = trace->ToUtf8();
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        // A final line break yields one more, empty entry: "a\nb\n" gives "a", "b" and "". It is
        // not written out, but it serves as the successor of the last frame below.
        const size_t end = input.find('\n', start);
        // Trimming also removes the carriage return of Windows line ends and any indentation, so
        // the prefix tests can start at the first character.
        lines.emplace_back(Trimmed(std::string_view(input).substr(start, end == std::string::npos ? end : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    // An empty folder (not yet set) matches nothing rather than everything.
    const std::string folder = FolderText();
    std::string result;
    result.reserve(input.size());
    for (size_t j = 0; j < lines.size(); ++j)
    {
        std::string line = lines[j];
        if (line.empty() || line.front() == '\n' || StartsWith(line, Text::kSkipPrefix))
            continue;
        if (strip)
        {
            if (StartsWith(line, Text::kStopPrefix))
                break;
            // Of a run of neighbouring runtime frames only the last is kept, as the point where
            // script code entered the runtime, and it loses its location. The very last entry has
            // no successor to look at and skips this step.
            if (j + 1 < lines.size() && IsRuntimeFrameLine(line))
            {
                if (IsRuntimeFrameLine(lines[j + 1]))
                    continue;
                const size_t cut = line.find(Text::kCutText);
                if (cut != std::string::npos)
                    line.erase(cut);
            }
        }
        // The logging frames are dropped whether or not stripping was asked for; the bracketed
        // internal lines go only with stripping.
        bool dropped = false;
        for (std::string_view drop : Text::kDropTexts)
            dropped = dropped || line.find(drop) != std::string::npos;
        if (dropped || (strip && StartsWith(line, Text::kDropPairPrefix) && EndsWith(line, Text::kBracketClosing)))
            continue;
        if (StartsWith(line, Text::kLeadingText))
            line.erase(0, kLeadingTextCut);
        // Cuts an offset from its opening through the next bracket: "Run () [0x0001a] in: A.cs:12"
        // keeps "Run () " and " in: A.cs:12". Without a closing bracket the line stays whole.
        const size_t opening = line.find(Text::kBracketOpening);
        if (opening != std::string::npos)
        {
            const size_t closing = line.find(Text::kBracketClosing, opening);
            if (closing != std::string::npos && closing > opening)
                line.erase(opening, closing - opening + Text::kBracketClosing.size());
        }
        ReplaceAll(line, Text::kRemovedText, "");
        // Has to come before the folder replacement, because the stored folder contains only
        // forward slashes.
        ReplaceAll(line, Text::kBackslash, Text::kSlash);
        ReplaceAll(line, folder, "");
        // The last marker counts, so an earlier " in: " in the line is left alone. " in: A.cs:12"
        // becomes " (at A.cs:12)", the same shape FormatStackTrace writes.
        const size_t marker = line.rfind(Text::kFileMarker);
        if (marker != std::string::npos)
        {
            line.replace(marker, kFileMarkerCut, Text::kLocationOpening);
            line.append(Text::kClosing);
        }
        result.append(line).append(Text::kLineBreak);
    }
    return System::String::New(result.data(), result.size());
}

// --- UnhandledExceptionHandler -----------------------------------------------------------------------------
namespace
{
void CatchUnhandled(System::Exception* exception)
{
    try
    {
        auto* arguments = VortanNew<UnhandledExceptionEventArgs>();
        arguments->exceptionObject = exception;
        arguments->isTerminating = true;
        // Called directly with no sender, so a report from the hook takes the same path as one
        // raised by script.
        UnhandledExceptionHandler::OnUnhandledException(nullptr, arguments);
    }
    catch (const VortanManagedException&)
    {
        // A call the engine does not provide ends the report; nothing may escape the catcher.
    }
}
} // namespace

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // Until this has run, the catcher above is not connected to the runtime.
    VortanApiSetUnhandledExceptionHook(&CatchUnhandled);
}

void UnhandledExceptionHandler::OnUnhandledException(System::Object* /*sender*/, UnhandledExceptionEventArgs* arguments)
{
    // A thrown object that is not an exception gives null: nothing is logged for it, but the
    // native handler below still runs.
    System::Exception* exception = VortanAs<System::Exception>(VortanNotNull(arguments)->get_ExceptionObject());
    if (exception != nullptr)
        LogExceptionChain(exception);
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::LogExceptionChain(System::Exception* exception)
{
    // Logs from the outermost exception inwards, one entry each, which is the reverse of the order
    // in ExtractStringFromExceptionInternal.
    for (System::Exception* current = exception; current != nullptr; current = current->get_InnerException())
        Debug::LogException(current);
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    VortanCallInternal<UnhandledExceptionHandler_NativeUnhandledExceptionHandler>();
}
