// Scripting bridge: VeltoEngine.StackTraceUtility, which turns the script call stack and script
// exceptions into the text the log shows. Frames come from the runtime's shadow stack.
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedStackFrame.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/StackTraceUtility.h"

namespace VeltoEngine
{
namespace
{
// The texts the traces are written with and the markers the post-processing looks for.
const char kLineSeparator[] = "\n";
const char kNamespaceSeparator[] = ".";
// Used twice in a frame's line: between class and method, and between file and line number.
const char kMemberSeparator[] = ":";
const char kParametersOpen[] = "(";
// Closes both the parameter list and the file position.
const char kParametersClose[] = ")";
const char kParameterSeparator[] = ",";
const char kFilePositionOpen[] = " (at ";
const char kMessageSeparator[] = ": ";
const char kRethrowPrefix[] = "Rethrow as ";
// Frames of the engine's logging class get no file position: they would all name its file.
const char kLoggingClassName[] = "Debug";
const char kLoggingClassNamespace[] = "VeltoEngine";
// Matched at the start of a line only, and the final dot or colon is part of the match:
// System.String:Concat is a system line, Systems.Player:Run is not.
const char* const kSystemTypePrefixes[] = {"System.", "Mono.", "Microsoft.", "VeltoEngine.Internal.",
                                           "VeltoEngine.StackTraceUtility:", "VeltoEngine.SetupCoroutine:"};
const char kSkipMarker[] = "(wrapper managed-to-native)";
const char kStopMarker[] = "VeltoEngine.SetupCoroutine:";
// The same text that AppendFormattedStackTrace puts before a file, so cutting there removes the
// file and line number and keeps the method.
const char* const kCutMarker = kFilePositionOpen;
// Looked for anywhere in a line, unlike the markers that have to stand at its start.
const char* const kDropMarkers[] = {"(wrapper delegate-invoke)", "(wrapper runtime-invoke)", "(wrapper remoting-invoke-with-check)"};
const char kLineStartMarker[] = "VeltoEngine.Debug:";
const char kSpanStart[] = " [0x";
const char kSpanEnd[] = "]";
const char kPrefixMarker[] = "at ";
const char kRemovalMarker[] = " in <filename unknown>:0";
const char kFilePositionMarker[] = " at: ";
// PostprocessStacktraceText erases a literal 3 characters for this marker, so the two must change
// together; sizeof counts the ending zero, hence the minus one.
static_assert(sizeof(kPrefixMarker) - 1 == 3, "the prefix marker and the three characters removed with it");
static_assert(sizeof(kFilePositionMarker) - 1 == 5, "a file-position marker of five characters");

const char kNullExceptionMessage[] = "ExtractStringFromExceptionInternal called with null exception";
const char kNotAnExceptionMessage[] =
    "ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception";

constexpr int kMaxTraceFrames = 256;

Ref<ManagedString> StringOf(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }
// Null becomes an empty text, so callers need no check of their own.
std::string TextOf(const ManagedString* text) { return text ? ManagedStringToCpp(text).c_str() : std::string(); }

// A text shorter than the prefix compares as unequal, so no length check is needed.
bool StartsWith(const std::string& text, const char* prefix) { return text.compare(0, strlen(prefix), prefix) == 0; }
bool EndsWith(const std::string& text, const char* suffix)
{
    const size_t length = strlen(suffix);
    // The length is tested first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The search goes on from the place of the last removal, so a match that a removal forms across
// the seam stays: taking ab out of aabb leaves ab.
void RemoveAll(std::string& text, const std::string& part)
{
    // An empty part is found at every position and erases nothing, so the loop would never end;
    // this happens when no project folder is set.
    if (part.empty())
        return;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    // A text of blanks only has no first character to keep, and substr would throw for that
    // position.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool StartsWithSystemType(const std::string& line)
{
    for (const char* prefix : kSystemTypePrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

std::vector<ManagedStackFrameRecord> CurrentFrames(int skip)
{
    // Sized by the stack's depth: a full-size buffer would be cleared on every log message.
    const int depth = ManagedGetStackDepth();
    // At most 256 frames are kept: a depth of 300 gives a capacity of 256, a depth of 5 gives 5.
    const int capacity = depth < kMaxTraceFrames ? depth : kMaxTraceFrames;
    std::vector<ManagedStackFrameRecord> frames(capacity > 0 ? size_t(capacity) : size_t(0));
    const int count = ManagedGetStackFrames(frames.data(), capacity, skip);
    // Drops the unused records at the end, as when skipped frames make the count smaller than the
    // depth, and never grows past what the buffer held.
    frames.resize(count < capacity ? size_t(count) : size_t(capacity));
    return frames;
}
}

namespace
{
// Adds one line per frame, such as Game.Player:Hit(Int32,String) (at Assets/Player.cs:12), each
// ended by a line separator. Frames without a method or class add nothing, and text already in the
// string is kept.
void AppendFormattedStackTrace(std::string& text, const ManagedStackFrameRecord* frames, size_t count)
{
    // Read only when a frame has a file to cut it from.
    std::string projectFolder;
    bool projectFolderRead = false;
    for (const ManagedStackFrameRecord& frame : std::span(frames, count))
    {
        const ManagedMethod* method = frame.method;
        if (!method || !method->m_Class)
            continue;
        const ManagedClass* type = method->m_Class;
        if (!type->m_Namespace.empty())
            text.append(type->m_Namespace.c_str()).append(kNamespaceSeparator);
        text.append(type->m_Name.c_str()).append(kMemberSeparator).append(method->m_Name.c_str()).append(kParametersOpen);
        for (uint64_t i = 0; i < method->m_Parameters.size(); ++i)
        {
            if (i)
                text.append(kParameterSeparator);
            // A parameter without a class gives an empty name but keeps its comma, so the number
            // of parameters can still be read.
            const ManagedClass* parameter = method->m_Parameters[i]->m_Class;
            text.append(parameter ? parameter->m_Name.c_str() : "");
        }
        text.append(kParametersClose);
        // Name and namespace both have to match, so a script's own class named Debug in another
        // namespace keeps its file positions.
        const bool loggingClass = type->m_Name == kLoggingClassName && type->m_Namespace == kLoggingClassNamespace;
        if (frame.file && frame.file[0] && !loggingClass)
        {
            // A flag is used rather than testing the text for emptiness, because an empty folder
            // is a valid result and should not be read again for each frame.
            if (!projectFolderRead)
            {
                projectFolder = TextOf(StackTraceUtility::s_ProjectFolder.Get());
                projectFolderRead = true;
            }
            std::string file = frame.file;
            // Cut only from the front and only on an exact match; a folder set without its final
            // slash leaves that slash at the start of the file name.
            if (!projectFolder.empty() && StartsWith(file, projectFolder.c_str()))
                file.erase(0, projectFolder.size());
            text.append(kFilePositionOpen).append(file).append(kMemberSeparator).append(std::to_string(frame.line));
            text.append(kParametersClose);
        }
        text.append(kLineSeparator);
    }
}
}

std::string ExtractFormattedStackTrace(const std::vector<ManagedStackFrameRecord>& frames)
{
    std::string text;
    text.reserve(255);
    AppendFormattedStackTrace(text, frames.data(), frames.size());
    return text;
}

std::string ExtractCurrentStackTrace()
{
    std::string text;
    text.reserve(255);
    AppendCurrentStackTrace(text);
    return text;
}

// Appends to the caller's string without clearing it. Both paths give the same lines and differ
// only in where the frame records are kept.
void AppendCurrentStackTrace(std::string& text)
{
    // The usual depth is read into a buffer on the stack: this runs for every logged message.
    constexpr int kInlineFrames = 32;
    const int depth = ManagedGetStackDepth();
    // A depth of 32 still fits the local buffer; from 33 on the frames go through CurrentFrames,
    // which allocates and applies the limit of 256.
    if (depth > kInlineFrames)
    {
        const std::vector<ManagedStackFrameRecord> frames = CurrentFrames(0);
        AppendFormattedStackTrace(text, frames.data(), frames.size());
        return;
    }
    ManagedStackFrameRecord frames[kInlineFrames];
    // The depth also serves as the capacity, so a depth of zero or less asks for no frames and
    // adds no text.
    const int capacity = depth > 0 ? depth : 0;
    const int count = ManagedGetStackFrames(frames, capacity, 0);
    AppendFormattedStackTrace(text, frames, size_t(count < capacity ? count : capacity));
}

Ref<ManagedString> StackTraceUtility::ExtractStackTrace()
{
    // This method's own frame is left out.
    return StringOf(ExtractFormattedStackTrace(CurrentFrames(1)));
}

// Joins both results into one string, message first, then a line separator, then the trace. A null
// or a wrong type raises the same argument errors as the call it makes.
Ref<ManagedString> ExtractStringFromException(Ref<ManagedObject> exception)
{
    Ref<ManagedString> message = ManagedStringNew("");
    Ref<ManagedString> stackTrace = ManagedStringNew("");
    StackTraceUtility::ExtractStringFromExceptionInternal(exception, message, stackTrace);
    return StringOf(TextOf(message.Get()) + kLineSeparator + TextOf(stackTrace.Get()));
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<ManagedObject> exception, Ref<ManagedString>& message,
                                                           Ref<ManagedString>& stackTrace)
{
    // Both checks come before the cast below, which does not test the type itself; the output
    // strings are untouched when one of them raises.
    if (!exception)
        ManagedRaiseArgument(kNullExceptionMessage);
    if (!ManagedObjectIsInstance(exception.Get(), ManagedClassOf<System::Exception>()))
        ManagedRaiseArgument(kNotAnExceptionMessage);
    const System::Exception* outer = static_cast<const System::Exception*>(exception.Get());
    const std::string outerTrace = TextOf(outer->m_StackTrace.Get());
    std::string buffer;
    buffer.reserve(outerTrace.empty() ? 512 : outerTrace.size() * 2);

    std::string text, trace;
    // Walks from the outer exception inwards and puts each inner trace in front. For an exception
    // O that wraps I, the result is the trace of I, then the line Rethrow as O with its message,
    // then the trace of O.
    for (const System::Exception* current = outer; current; current = current->m_InnerException.Get())
    {
        const std::string own = TextOf(current->m_StackTrace.Get());
        trace = trace.empty() ? own : own + kLineSeparator + trace;
        std::string name = ManagedClassGetFullName(current->m_Class).c_str();
        const std::string ownMessage = TextOf(current->m_Message.Get());
        // A message of blanks only is left out together with its separator, so the name stands
        // alone.
        if (!Trim(ownMessage).empty())
            name += kMessageSeparator + ownMessage;
        // Overwritten on each round, so the message handed back is that of the innermost
        // exception.
        text = name;
        if (current->m_InnerException)
            trace = kRethrowPrefix + name + kLineSeparator + trace;
    }
    buffer.append(trace).append(kLineSeparator);
    // The stack of the current call follows the exceptions' own traces, without this method's
    // frame.
    buffer.append(ExtractFormattedStackTrace(CurrentFrames(1)));
    message = StringOf(text);
    stackTrace = StringOf(buffer);
}

bool IsSystemStacktraceType(Ref<ManagedObject> name)
{
    ManagedObject* object = name.Get();
    // The parameter is a plain object, so its class is compared before the cast; null and any
    // object that is not a string end in the same null reference error.
    ManagedString* text = object && object->m_Class == ManagedCorlib().string ? static_cast<ManagedString*>(object) : nullptr;
    if (!text)
        ManagedRaiseNullReference();
    return StartsWithSystemType(TextOf(text));
}

Ref<ManagedString> StackTraceUtility::PostprocessStacktrace(Ref<ManagedString> trace, bool stripEngineInternalInformation)
{
    if (!trace)
        return ManagedStringNew("");
    return StringOf(PostprocessStacktraceText(TextOf(trace.Get()), stripEngineInternalInformation));
}

// Splits the text into trimmed lines, filters and rewrites them one by one, and ends each kept
// line with a separator. The order matters: lines are dropped first, then shortened, then given
// the form that AppendFormattedStackTrace writes.
std::string PostprocessStacktraceText(const std::string& input, bool stripEngineInternalInformation)
{
    std::vector<std::string> lines;
    for (size_t start = 0;;)
    {
        const size_t end = input.find('\n', start);
        // Trimming also removes the carriage return of a Windows line end. A text that ends in a
        // newline yields one last empty line, which the loop below skips.
        lines.push_back(Trim(input.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string projectFolder = TextOf(StackTraceUtility::s_ProjectFolder.Get());
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipMarker))
            continue;
        if (stripEngineInternalInformation)
        {
            // Ends the whole output, not just this line. The marker is also a system prefix, so it
            // has to be tested before the check below.
            if (StartsWith(line, kStopMarker))
                break;
            // Of a run of system lines only the last is kept, without its file position: it shows
            // where the script's call entered the system code. The very last line has no successor
            // to look at and is left as it is.
            if (i + 1 < lines.size() && StartsWithSystemType(line))
            {
                if (StartsWithSystemType(lines[i + 1]))
                    continue;
                const size_t cut = line.find(kCutMarker);
                if (cut != std::string::npos)
                    line.erase(cut);
            }
        }
        bool drop = false;
        for (const char* marker : kDropMarkers)
            drop = drop || line.find(marker) != std::string::npos;
        if (drop || (stripEngineInternalInformation && StartsWith(line, kLineStartMarker) && EndsWith(line, kSpanEnd)))
            continue;
        // Turns at Game.Player.Hit () into Game.Player.Hit (), as the other lines begin.
        if (StartsWith(line, kPrefixMarker))
            line.erase(0, 3);
        // Removes the first code offset with its leading blank: Foo.Bar () [0x0001a] in a.cs:12
        // becomes Foo.Bar () in a.cs:12. Without a closing bracket the line stays whole.
        const size_t spanStart = line.find(kSpanStart);
        if (spanStart != std::string::npos)
        {
            const size_t spanEnd = line.find(kSpanEnd, spanStart);
            if (spanEnd != std::string::npos && spanEnd > spanStart)
                line.erase(spanStart, spanEnd + strlen(kSpanEnd) - spanStart);
        }
        RemoveAll(line, kRemovalMarker);
        // Done before the backslashes are turned, so the folder is matched with the separators the
        // trace came with.
        RemoveAll(line, projectFolder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // The last match is taken, since the position stands at the end: Foo.Bar () at: a.cs:12
        // becomes Foo.Bar () (at a.cs:12), with the bracket appended below.
        const size_t position = line.rfind(kFilePositionMarker);
        if (position != std::string::npos)
        {
            line.replace(position, strlen(kFilePositionMarker), kFilePositionOpen);
            line.append(kParametersClose);
        }
        out.append(line).append(kLineSeparator);
    }
    return out;
}

// Kept exactly as given; the traces compare it character by character, so its case, slashes and
// final separator all count.
void StackTraceUtility::SetProjectFolder(Ref<ManagedString> folder) { s_ProjectFolder = folder; }

namespace
{
ManagedClassExtension<StackTraceUtility> s_StackTraceMembers([](ManagedClassBuilder<StackTraceUtility>& c) {
    c.Method("ExtractStringFromException", &ExtractStringFromException)
        .Method("IsSystemStacktraceType", &IsSystemStacktraceType);
});

// Both constructors are overloads of Construct, so a cast has to name the signature meant by each
// entry; they share one managed name and differ in their parameters.
ManagedClassExtension<VeltoException> s_VeltoExceptionMembers([](ManagedClassBuilder<VeltoException>& c) {
    c.Method(".ctor", static_cast<void (VeltoException::*)(Ref<ManagedString>)>(&VeltoException::Construct))
        .Method(".ctor", static_cast<void (VeltoException::*)(Ref<ManagedString>, Ref<System::Exception>)>(&VeltoException::Construct));
});
}
}
