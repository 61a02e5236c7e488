// Script API: Application, Time, Debug, Random and VeltoString.
#include "ScriptApi/Application/Application.h"

#include <charconv>
#include <cmath>
#include <string>

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace
{
// Forwards script calls to the engine through a set of named internal calls, and turns managed
// objects into text wherever scripts log, format or call out to a page. ObjectText is the shared
// conversion on which Debug::MessageText, VeltoString::Format and ExternalLiteral rest. Two static
// fields hold the log handlers: registering one stores it and then tells the engine whether either
// is set, and CallLogCallback later hands messages to them. The registrations at the end publish
// the methods under the names scripts use.
#define VELTO_APP_CALL(name) "VeltoEngine.Application::" name
ManagedInternalCall<void (*)()> s_Quit(VELTO_APP_CALL("Quit()"));
ManagedInternalCall<int32_t (*)()> s_GetLoadedLevel(VELTO_APP_CALL("get_loadedLevel()"));
ManagedInternalCall<ManagedString* (*)()> s_GetLoadedLevelName(VELTO_APP_CALL("get_loadedLevelName()"));
ManagedInternalCall<int32_t (*)()> s_GetLevelCount(VELTO_APP_CALL("get_levelCount()"));
// The C++ function type has to agree with the parameter list in the name, and the compiler cannot
// check one against the other. System.Boolean travels as int32_t here, which is why the wrappers
// pass 0 or 1 and compare results with 0.
ManagedInternalCall<ManagedObject* (*)(ManagedString*, int32_t, int32_t, int32_t)> s_LoadLevelAsync(
    VELTO_APP_CALL("LoadLevelAsync(System.String,System.Int32,System.Boolean,System.Boolean)"));
ManagedInternalCall<int32_t (*)()> s_IsPlaying(VELTO_APP_CALL("get_isPlaying()"));
ManagedInternalCall<int32_t (*)()> s_IsEditor(VELTO_APP_CALL("get_isEditor()"));
ManagedInternalCall<int32_t (*)()> s_IsWebPlayer(VELTO_APP_CALL("get_isWebPlayer()"));
ManagedInternalCall<int32_t (*)()> s_GetPlatform(VELTO_APP_CALL("get_platform()"));
ManagedInternalCall<int32_t (*)()> s_IsHumanControllingUs(VELTO_APP_CALL("IsHumanControllingUs()"));
ManagedInternalCall<ManagedString* (*)()> s_GetPersistentDataPath(VELTO_APP_CALL("get_persistentDataPath()"));
ManagedInternalCall<void (*)(ManagedString*)> s_ExternalCall(VELTO_APP_CALL("Internal_ExternalCall(System.String)"));
ManagedInternalCall<ManagedString* (*)()> s_GetVeltoVersion(VELTO_APP_CALL("get_veltoVersion()"));
ManagedInternalCall<ManagedString* (*)()> s_GetVersion(VELTO_APP_CALL("get_version()"));
ManagedInternalCall<ManagedString* (*)()> s_GetBundleIdentifier(VELTO_APP_CALL("get_bundleIdentifier()"));
ManagedInternalCall<int32_t (*)()> s_GetInstallMode(VELTO_APP_CALL("get_installMode()"));
ManagedInternalCall<ManagedString* (*)()> s_GetCloudProjectId(VELTO_APP_CALL("get_cloudProjectId()"));
ManagedInternalCall<void (*)(ManagedString*)> s_OpenURL(VELTO_APP_CALL("OpenURL(System.String)"));
ManagedInternalCall<int32_t (*)()> s_GetInternetReachability(VELTO_APP_CALL("get_internetReachability()"));
ManagedInternalCall<int32_t (*)()> s_GetSubmitAnalytics(VELTO_APP_CALL("get_submitAnalytics()"));
ManagedInternalCall<void (*)(int32_t)> s_SetLogCallbackDefined(VELTO_APP_CALL("SetLogCallbackDefined(System.Boolean)"));
#undef VELTO_APP_CALL

#define VELTO_TIME_CALL(name) "VeltoEngine.Time::" name
ManagedInternalCall<float (*)()> s_GetTime(VELTO_TIME_CALL("get_time()"));
ManagedInternalCall<float (*)()> s_GetDeltaTime(VELTO_TIME_CALL("get_deltaTime()"));
ManagedInternalCall<float (*)()> s_GetUnscaledTime(VELTO_TIME_CALL("get_unscaledTime()"));
ManagedInternalCall<float (*)()> s_GetUnscaledDeltaTime(VELTO_TIME_CALL("get_unscaledDeltaTime()"));
ManagedInternalCall<float (*)()> s_GetFixedDeltaTime(VELTO_TIME_CALL("get_fixedDeltaTime()"));
ManagedInternalCall<float (*)()> s_GetTimeScale(VELTO_TIME_CALL("get_timeScale()"));
ManagedInternalCall<void (*)(float)> s_SetTimeScale(VELTO_TIME_CALL("set_timeScale(System.Single)"));
ManagedInternalCall<int32_t (*)()> s_GetFrameCount(VELTO_TIME_CALL("get_frameCount()"));
ManagedInternalCall<float (*)()> s_GetRealtimeSinceStartup(VELTO_TIME_CALL("get_realtimeSinceStartup()"));
#undef VELTO_TIME_CALL

// The level comes first: Log sends 0, LogWarning 1 and LogError 2. The last pointer is the context
// object, null for the overloads that take none.
ManagedInternalCall<void (*)(int32_t, ManagedString*, ManagedObject*)> s_InternalLog(
    "VeltoEngine.Debug::Internal_Log(System.Int32,System.String,VeltoEngine.Object)");
ManagedInternalCall<void (*)(ManagedObject*, ManagedObject*)> s_InternalLogException(
    "VeltoEngine.Debug::Internal_LogException(System.Exception,VeltoEngine.Object)");
ManagedInternalCall<int32_t (*)()> s_IsDebugBuild("VeltoEngine.Debug::get_isDebugBuild()");

ManagedInternalCall<int32_t (*)()> s_GetSeed("VeltoEngine.Random::get_seed()");
ManagedInternalCall<void (*)(int32_t)> s_SetSeed("VeltoEngine.Random::set_seed(System.Int32)");
ManagedInternalCall<float (*)()> s_GetValue("VeltoEngine.Random::get_value()");
ManagedInternalCall<float (*)(float, float)> s_RangeFloat("VeltoEngine.Random::Range(System.Single,System.Single)");
ManagedInternalCall<int32_t (*)(int32_t, int32_t)> s_RangeInt(
    "VeltoEngine.Random::RandomRangeInt(System.Int32,System.Int32)");

// Returns an owned copy, because the temporary holding the converted text is gone at the end of
// the expression and a bare c_str() would dangle.
std::string Utf8(const ManagedString* text) { return ManagedStringToCpp(text).c_str(); }
Ref<ManagedString> Text(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }

// A null class counts as no match, so a class that could not be found makes the test false instead
// of reaching the instance check.
bool IsA(ManagedObject* object, ManagedClass* klass) { return klass && ManagedObjectIsInstance(object, klass); }

// to_chars writes no terminating zero, so the string is built from the range up to result.ptr. 64
// bytes are ample: a 64-bit integer needs at most 20 characters and the shortest form of a double
// about 24, which is why the error code is not looked at. The format ignores the locale, so the
// decimal separator is a point everywhere.
template<typename T>
std::string NumberText(T value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Invariant text of a floating-point value: shortest round trip, "NaN" and the infinities named.
template<typename T>
std::string FloatText(T value)
{
    // The special values are taken out first because to_chars would spell them nan and inf. Finite
    // values use the shorter of fixed and scientific form: 0.5 gives 0.5, 1.0 gives 1, and 1e21
    // gives 1e+21.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return NumberText(value);
}

// The text of a boxed primitive, or false when the object is none.
bool PrimitiveText(ManagedObject* object, std::string& out)
{
    const ManagedCorlibClasses& corlib = ManagedCorlib();
    // Classes are compared by identity, not by inheritance, so a class that is not in the list
    // below leaves out untouched and returns false. The object must not be null, since its class
    // is read straight away.
    ManagedClass* klass = object->m_Class;
    void* value = ManagedUnbox(object);
    // Each branch reads the value with exactly the width of its class; a wider cast would read
    // past the boxed value. The 8-bit types still print as numbers, so a byte of 65 gives 65 and
    // not A. The boolean needs its own branch because to_chars does not accept bool.
    if (klass == corlib.boolean)
        out = *static_cast<bool*>(value) ? "True" : "False";
    else if (klass == corlib.int32)
        out = NumberText(*static_cast<int32_t*>(value));
    else if (klass == corlib.uint32)
        out = NumberText(*static_cast<uint32_t*>(value));
    else if (klass == corlib.int16)
        out = NumberText(*static_cast<int16_t*>(value));
    else if (klass == corlib.uint16)
        out = NumberText(*static_cast<uint16_t*>(value));
    else if (klass == corlib.int64)
        out = NumberText(*static_cast<int64_t*>(value));
    else if (klass == corlib.uint64)
        out = NumberText(*static_cast<uint64_t*>(value));
    else if (klass == corlib.byte)
        out = NumberText(*static_cast<uint8_t*>(value));
    else if (klass == corlib.sbyte)
        out = NumberText(*static_cast<int8_t*>(value));
    else if (klass == corlib.single)
        out = FloatText(*static_cast<float*>(value));
    else if (klass == corlib.doubleClass)
        out = FloatText(*static_cast<double*>(value));
    else if (klass == corlib.charClass)
    {
        // A char is one UTF-16 unit, so it goes through a managed string of length 1 to be
        // converted to UTF-8.
        const char16_t unit = *static_cast<char16_t*>(value);
        out = Utf8(ManagedStringNewUTF16(&unit, 1));
    }
    else
        return false;
    return true;
}

// The object's text conversion: a string is itself, a primitive its invariant text, a class with
// a ToString of its own that text, anything else its class's full name.
std::string ObjectText(ManagedObject* object)
{
    // Null becomes empty text here. Callers that want something visible for null replace it
    // beforehand, as Debug::Log does, or test for it, as ExternalLiteral does.
    if (!object)
        return std::string();
    if (IsA(object, ManagedCorlib().string))
        return Utf8(static_cast<ManagedString*>(object));
    std::string text;
    if (PrimitiveText(object, text))
        return text;
    // The lookup serves just as a test that a ToString without parameters exists. The call itself
    // goes through the virtual caller below, so the object's own override decides the text.
    if (ManagedMethod* toString = ManagedClassFindMethod(object->m_Class, "ToString", 0))
    {
        // One static caller serves objects of every class that gets here; it is set up on the
        // first use and dispatches on the object passed in.
        static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
        (void)toString;
        return Utf8(s_ToString(Ref<ManagedObject>(object)).Get());
    }
    return ManagedClassGetFullName(object->m_Class).c_str();
}

// Replaces from left to right and resumes behind the inserted text, so a replacement that contains
// the searched text is not matched again. Doubling the backslash in a\b finds it at 1, writes two
// and goes on at 3. The searched text must not be empty, since an empty match would be found at
// every step and the loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Separates both the arguments of a call and the elements of a list literal.
const char kExternalSeparator[] = ",";

// One argument as a script literal of the page the call is meant for.
std::string ExternalLiteral(ManagedObject* argument)
{
    if (!argument)
        return "null";
    const ManagedCorlibClasses& corlib = ManagedCorlib();
    // A char has to be handled before the primitives, because PrimitiveText knows it too and would
    // return it without quotes.
    if (argument->m_Class == corlib.charClass)
    {
        const char16_t unit = *static_cast<char16_t*>(ManagedUnbox(argument));
        // A double quote would end the literal, so it is written as an escaped quote between
        // quotes.
        if (unit == u'"')
            return "\"\\\"\"";
        return "\"" + Utf8(ManagedStringNewUTF16(&unit, 1)) + "\"";
    }
    std::string text;
    // Numbers go out bare, so 3 stays 3. A boolean is held back here and reaches the quoted path
    // at the end, so true arrives as the string "True" and not as a script boolean.
    if (argument->m_Class != corlib.boolean && PrimitiveText(argument, text))
        return text;
    const bool isArrayList = IsA(argument, ManagedClassOf<System::Collections::ArrayList>());
    // Arrays of references become a list. An array of value types such as int[] does not qualify,
    // because its elements are not object pointers and ManagedArrayGetRef would misread them; it
    // falls through to ObjectText.
    const bool isObjectArray = !isArrayList && argument->m_Class->m_Rank > 0 &&
                               !(argument->m_Class->m_ElementClass->m_Flags & kManagedClassValueType);
    if (isArrayList || isObjectArray)
    {
        std::string list = "[";
        // The count is read once before the loop, so the collection must keep its length while the
        // elements are converted.
        const int64_t count = isArrayList ? static_cast<System::Collections::ArrayList*>(argument)->get_Count()
                                          : int64_t(ManagedArrayGetLength(static_cast<ManagedArray*>(argument)));
        for (int64_t i = 0; i < count; ++i)
        {
            if (i > 0)
                list += kExternalSeparator;
            ManagedObject* element = isArrayList
                                         ? (*static_cast<System::Collections::ArrayList*>(argument))[int32_t(i)].Get()
                                         : ManagedArrayGetRef(static_cast<ManagedArray*>(argument), uint64_t(i));
            // Elements take the same route as arguments, so lists nest: an ArrayList holding 1,
            // null and an object array with "a" gives [1,null,["a"]].
            list += ExternalLiteral(element);
        }
        return list + "]";
    }
    text = ObjectText(argument);
    // Backslashes have to be doubled first. Were quotes escaped before, the backslash added for a
    // quote would itself be doubled, and the quote would close the literal early.
    ReplaceAll(text, "\\", "\\\\");
    ReplaceAll(text, "\"", "\\\"");
    ReplaceAll(text, "\n", "\\n");
    ReplaceAll(text, "\r", "\\r");
    ReplaceAll(text, std::string(1, '\0'), "");
    // These two are the UTF-8 forms of the Unicode line and paragraph separators, which older
    // script engines treat as line ends inside a string literal. They are dropped, not escaped.
    ReplaceAll(text, "\xE2\x80\xA8", "");
    ReplaceAll(text, "\xE2\x80\xA9", "");
    return "\"" + text + "\"";
}

// A handler that is not set is skipped, so callers may pass either static field without testing
// it.
void InvokeLogCallback(const Ref<Application::LogCallback>& handler, Ref<ManagedString> logString,
                       Ref<ManagedString> stackTrace, LogType type)
{
    if (handler)
        ManagedDelegateCall(Ref<System::Delegate>(handler.Get()), logString, stackTrace, type);
}

// Sends one flag for both handlers, so clearing one while the other is still set keeps it at 1. It
// has to run after the field is stored, or the engine would be told about the previous state.
void TellEngineWhetherLogCallbacksAreSet()
{
    s_SetLogCallbackDefined(Application::s_LogCallbackHandler || Application::s_LogCallbackHandlerThreaded ? 1 : 0);
}

// Converts the message to text on this side, so the engine receives a string whatever object the
// script passed. Replacing or refusing a null message is left to the callers.
void LogWithLevel(int32_t level, Ref<ManagedObject> message, Ref<Object> context)
{
    s_InternalLog(level, Debug::MessageText(message).Get(), context.Get());
}
}

// Application ---------------------------------------------------------------------------------

void Application::Quit() { s_Quit(); }
int32_t Application::get_loadedLevel() { return s_GetLoadedLevel(); }
Ref<ManagedString> Application::get_loadedLevelName() { return s_GetLoadedLevelName(); }
int32_t Application::get_levelCount() { return s_GetLevelCount(); }
// Uses the same engine call as LoadLevelAsync. The two differ in the last flag, 1 here and 0
// there, and this one drops the returned operation.
void Application::LoadLevel(Ref<ManagedString> name) { s_LoadLevelAsync(name.Get(), -1, 0, 1); }
Ref<AsyncOperation> Application::LoadLevelAsync(Ref<ManagedString> name)
{
    // The engine call is typed as returning a plain object, and the cast does no check at run
    // time; it relies on the call handing back an AsyncOperation.
    return static_cast<AsyncOperation*>(s_LoadLevelAsync(name.Get(), -1, 0, 0));
}
bool Application::get_isPlaying() { return s_IsPlaying() != 0; }
bool Application::get_isEditor() { return s_IsEditor() != 0; }
bool Application::get_isWebPlayer() { return s_IsWebPlayer() != 0; }
RuntimePlatform Application::get_platform() { return RuntimePlatform(s_GetPlatform()); }
bool Application::IsHumanControllingUs() { return s_IsHumanControllingUs() != 0; }
Ref<ManagedString> Application::get_persistentDataPath() { return s_GetPersistentDataPath(); }

// Writes the call as script source. The name Hit with the arguments 3, "a" and null gives
// Hit(3,"a",null); and a null argument array gives Hit();. The name is copied as it stands, while
// each argument goes through ExternalLiteral.
Ref<ManagedString> Application::BuildInvocationForArguments(Ref<ManagedString> functionName,
                                                             Ref<System::Array<Ref<ManagedObject>>> args)
{
    std::string call = Utf8(functionName.Get()) + "(";
    const int64_t count = args ? int64_t(args->get_Length()) : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        if (i > 0)
            call += kExternalSeparator;
        call += ExternalLiteral(args->Elements()[i].Get());
    }
    return Text(call + ");");
}

void Application::ExternalCall(Ref<ManagedString> functionName, Ref<System::Array<Ref<ManagedObject>>> args)
{
    s_ExternalCall(BuildInvocationForArguments(functionName, args).Get());
}

Ref<ManagedString> Application::get_veltoVersion() { return s_GetVeltoVersion(); }
Ref<ManagedString> Application::get_version() { return s_GetVersion(); }
Ref<ManagedString> Application::get_bundleIdentifier() { return s_GetBundleIdentifier(); }
ApplicationInstallMode Application::get_installMode() { return ApplicationInstallMode(s_GetInstallMode()); }
Ref<ManagedString> Application::get_cloudProjectId() { return s_GetCloudProjectId(); }
void Application::OpenURL(Ref<ManagedString> url) { s_OpenURL(url.Get()); }
NetworkReachability Application::get_internetReachability()
{
    return NetworkReachability(s_GetInternetReachability());
}
bool Application::get_submitAnalytics() { return s_GetSubmitAnalytics() != 0; }

// Replaces the previous handler instead of adding to it, and passing null removes it. The engine
// is told after each change.
void Application::RegisterLogCallback(Ref<LogCallback> handler)
{
    s_LogCallbackHandler = handler;
    TellEngineWhetherLogCallbacksAreSet();
}

void Application::RegisterLogCallbackThreaded(Ref<LogCallback> handler)
{
    s_LogCallbackHandlerThreaded = handler;
    TellEngineWhetherLogCallbacksAreSet();
}

// The threaded handler receives every message, whatever thread it came from. The plain handler
// receives just those raised on the main thread, so such a message reaches both, the plain handler
// first.
void Application::CallLogCallback(Ref<ManagedString> logString, Ref<ManagedString> stackTrace, LogType type,
                                  bool invokedOnMainThread)
{
    if (invokedOnMainThread)
        InvokeLogCallback(s_LogCallbackHandler, logString, stackTrace, type);
    InvokeLogCallback(s_LogCallbackHandlerThreaded, logString, stackTrace, type);
}

// Time ----------------------------------------------------------------------------------------

float Time::get_time() { return s_GetTime(); }
float Time::get_deltaTime() { return s_GetDeltaTime(); }
float Time::get_unscaledTime() { return s_GetUnscaledTime(); }
float Time::get_unscaledDeltaTime() { return s_GetUnscaledDeltaTime(); }
float Time::get_fixedDeltaTime() { return s_GetFixedDeltaTime(); }
float Time::get_timeScale() { return s_GetTimeScale(); }
void Time::set_timeScale(float scale) { s_SetTimeScale(scale); }
int32_t Time::get_frameCount() { return s_GetFrameCount(); }
float Time::get_realtimeSinceStartup() { return s_GetRealtimeSinceStartup(); }

// Debug ---------------------------------------------------------------------------------------

Ref<ManagedString> Debug::MessageText(Ref<ManagedObject> message)
{
    // A string is returned as the same object, which spares it the way to UTF-8 and back. Other
    // objects get a new string made from ObjectText.
    if (IsA(message.Get(), ManagedCorlib().string))
        return static_cast<ManagedString*>(message.Get());
    return Text(ObjectText(message.Get()));
}

void Debug::Log(Ref<ManagedObject> message)
{
    // A null message is replaced by a fixed text, since ObjectText would turn it into an empty
    // line. The explicit Ref gives both branches of the conditional one type.
    LogWithLevel(0, message ? message : Ref<ManagedObject>(ManagedStringNew(kNullMessageText)), nullptr);
}
void Debug::Log(Ref<ManagedObject> message, Ref<Object> context)
{
    LogWithLevel(0, message ? message : Ref<ManagedObject>(ManagedStringNew(kNullMessageText)), context);
}
void Debug::LogWarning(Ref<ManagedObject> message) { LogWarning(message, nullptr); }
void Debug::LogWarning(Ref<ManagedObject> message, Ref<Object> context)
{
    // Warnings do not substitute a text for null: the script gets a null reference exception. The
    // overload without a context forwards here and so behaves the same way.
    if (!message)
        ManagedRaiseNullReference();
    LogWithLevel(1, message, context);
}
void Debug::LogError(Ref<ManagedObject> message)
{
    // Null is replaced here, whereas the overload with a context raises a null reference
    // exception. Forwarding one to the other would change what scripts see.
    LogWithLevel(2, message ? message : Ref<ManagedObject>(ManagedStringNew(kNullMessageText)), nullptr);
}
void Debug::LogError(Ref<ManagedObject> message, Ref<Object> context)
{
    if (!message)
        ManagedRaiseNullReference();
    LogWithLevel(2, message, context);
}
void Debug::LogException(Ref<System::Exception> exception) { LogException(exception, nullptr); }
void Debug::LogException(Ref<System::Exception> exception, Ref<Object> context)
{
    // The exception object goes to the engine as it is, without passing through MessageText or a
    // level.
    s_InternalLogException(exception.Get(), context.Get());
}
bool Debug::get_isDebugBuild() { return s_IsDebugBuild() != 0; }
// Takes a finished string and a free choice of level, so it skips both the conversion and the null
// handling of the methods above.
void Debug::Internal_Log(int32_t level, Ref<ManagedString> message, Ref<Object> context)
{
    s_InternalLog(level, message.Get(), context.Get());
}

// Random --------------------------------------------------------------------------------------

int32_t Random::get_seed() { return s_GetSeed(); }
void Random::set_seed(int32_t seed) { s_SetSeed(seed); }
float Random::get_value() { return s_GetValue(); }
float Random::Range(float min, float max) { return s_RangeFloat(min, max); }
// Two int arguments choose this overload and two floats the other. A mixed pair such as an int and
// a float is ambiguous in C++ and does not compile, so callers have to cast.
int32_t Random::Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
int32_t Random::RandomRangeInt(int32_t min, int32_t max) { return s_RangeInt(min, max); }

// VeltoString ---------------------------------------------------------------------------------

Ref<ManagedString> VeltoString::Format(Ref<ManagedString> format, Ref<System::Array<Ref<ManagedObject>>> args)
{
    // The code below goes on as if format were set, so this relies on the raise not returning. The
    // same holds for the raises in the loop.
    if (!format)
        ManagedRaiseFormat("System", "ArgumentNullException", "%s", "Value cannot be null.\nParameter name: format");
    // The scan works on UTF-8 bytes. That is sound because a brace is a single ASCII byte, which
    // does not occur inside a multi-byte character.
    const std::string text = Utf8(format.Get());
    // A null argument array counts as empty: plain text still formats, and the first placeholder
    // fails the index check.
    const int64_t count = args ? int64_t(args->get_Length()) : 0;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // A closing brace that ends a placeholder is consumed further down, so one met here must
        // be doubled to stand for itself. Alone it is a format error.
        if (c == '}')
        {
            if (i + 1 < text.size() && text[i + 1] == '}')
            {
                out += '}';
                ++i;
                continue;
            }
            ManagedRaiseFormat("System", "FormatException", "%s", "Input string was not in a correct format.");
        }
        if (c != '{')
        {
            out += c;
            continue;
        }
        // A doubled opening brace is tested before a placeholder is read. In {{0}} the first pair
        // gives {, the 0 is copied and the last pair gives }, so the result is {0} and no argument
        // is used.
        if (i + 1 < text.size() && text[i + 1] == '{')
        {
            out += '{';
            ++i;
            continue;
        }
        // "{index}" with an optional ",alignment" or ":format", both taken as given.
        size_t end = i + 1;
        int64_t index = 0;
        bool digits = false;
        // The bound on index stops the reading after at most seven significant digits, so the
        // multiplication cannot overflow. For {12345678} the loop ends at 1234567 with the 8
        // unread, and the check below rejects it as a format error.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && index < 1000000)
        {
            index = index * 10 + (text[end] - '0');
            digits = true;
            ++end;
        }
        // Searching from end finds the first closing brace after the digits, so an alignment or
        // format part cannot contain one.
        const size_t close = text.find('}', end);
        // Accepts a brace straight after the digits, or a comma or colon before it. {} and {x}
        // fail for lack of digits, {0 for lack of a brace, and {0x} because x is neither
        // separator.
        if (!digits || close == std::string::npos || (close != end && text[end] != ',' && text[end] != ':'))
            ManagedRaiseFormat("System", "FormatException", "%s", "Input string was not in a correct format.");
        // index cannot be negative, since a minus sign is not a digit and has already failed as a
        // format error. With two arguments, {1} passes and {2} raises.
        if (index >= count)
            ManagedRaiseFormat("System", "FormatException", "%s",
                               "Index (zero based) must be greater than or equal to zero and less than the size of "
                               "the argument list.");
        // The alignment and format parts are passed over, so {0:F2} gives the same text as {0}. A
        // null argument adds nothing.
        out += ObjectText(args->Elements()[index].Get());
        // Stands on the closing brace, and the loop's increment then moves past it. Inserted text
        // is not scanned again, so braces inside an argument are harmless.
        i = close;
    }
    return Text(out);
}

namespace
{
ManagedEnumRegistration<LogType> s_LogType(kManagedEngineImageName, "VeltoEngine", "LogType");
ManagedEnumRegistration<RuntimePlatform> s_RuntimePlatform(kManagedEngineImageName, "VeltoEngine", "RuntimePlatform");
ManagedEnumRegistration<NetworkReachability> s_NetworkReachability(kManagedEngineImageName, "VeltoEngine",
                                                                   "NetworkReachability");
ManagedEnumRegistration<ApplicationInstallMode> s_InstallMode(kManagedEngineImageName, "VeltoEngine",
                                                              "ApplicationInstallMode");
// The slash names a type nested in Application. The delegate types add no members of their own,
// hence the null in place of a builder.
ManagedClassRegistration<Application::LogCallback, System::MulticastDelegate> s_LogCallback(
    kManagedEngineImageName, "VeltoEngine", "Application/LogCallback", nullptr);
ManagedClassRegistration<Application::AdvertisingIdentifierCallback, System::MulticastDelegate> s_AdvertisingCallback(
    kManagedEngineImageName, "VeltoEngine", "Application/AdvertisingIdentifierCallback", nullptr);

ManagedClassRegistration<Application> s_Application(
    kManagedEngineImageName, "VeltoEngine", "Application", [](ManagedClassBuilder<Application>& c) {
        // This field is published without the s_ prefix, unlike the two log handlers below it. The
        // strings are what scripts and the runtime see, so renaming a C++ member must leave them
        // unchanged.
        c.StaticField("AdvertisingIdentifierCallback", &Application::s_AdvertisingIdentifierCallback)
            .StaticField("s_LogCallbackHandler", &Application::s_LogCallbackHandler)
            .StaticField("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded)
            .Method("Quit", &Application::Quit)
            .Method("get_loadedLevel", &Application::get_loadedLevel)
            .Method("get_loadedLevelName", &Application::get_loadedLevelName)
            .Method("get_levelCount", &Application::get_levelCount)
            .Method("LoadLevel", &Application::LoadLevel)
            .Method("LoadLevelAsync", &Application::LoadLevelAsync)
            .Method("get_isPlaying", &Application::get_isPlaying)
            .Method("get_isEditor", &Application::get_isEditor)
            .Method("get_isWebPlayer", &Application::get_isWebPlayer)
            .Method("get_platform", &Application::get_platform)
            .Method("IsHumanControllingUs", &Application::IsHumanControllingUs)
            .Method("get_persistentDataPath", &Application::get_persistentDataPath)
            .Method("ExternalCall", &Application::ExternalCall)
            .Method("BuildInvocationForArguments", &Application::BuildInvocationForArguments)
            .Method("get_veltoVersion", &Application::get_veltoVersion)
            .Method("get_version", &Application::get_version)
            .Method("get_bundleIdentifier", &Application::get_bundleIdentifier)
            .Method("get_installMode", &Application::get_installMode)
            .Method("get_cloudProjectId", &Application::get_cloudProjectId)
            .Method("OpenURL", &Application::OpenURL)
            .Method("get_internetReachability", &Application::get_internetReachability)
            .Method("get_submitAnalytics", &Application::get_submitAnalytics)
            .Method("RegisterLogCallback", &Application::RegisterLogCallback)
            .Method("RegisterLogCallbackThreaded", &Application::RegisterLogCallbackThreaded)
            .Method("CallLogCallback", &Application::CallLogCallback);
    });

ManagedClassRegistration<Time> s_Time(kManagedEngineImageName, "VeltoEngine", "Time", [](ManagedClassBuilder<Time>& c) {
    c.Method("get_time", &Time::get_time)
        .Method("get_deltaTime", &Time::get_deltaTime)
        .Method("get_unscaledTime", &Time::get_unscaledTime)
        .Method("get_unscaledDeltaTime", &Time::get_unscaledDeltaTime)
        .Method("get_fixedDeltaTime", &Time::get_fixedDeltaTime)
        .Method("get_timeScale", &Time::get_timeScale)
        .Method("set_timeScale", &Time::set_timeScale)
        .Method("get_frameCount", &Time::get_frameCount)
        .Method("get_realtimeSinceStartup", &Time::get_realtimeSinceStartup);
});

// Log, LogWarning, LogError and LogException are overloaded, so the casts are needed to pick one
// address for each entry. MessageText is not listed and stays a helper for C++ callers.
ManagedClassRegistration<Debug> s_Debug(kManagedEngineImageName, "VeltoEngine", "Debug", [](ManagedClassBuilder<Debug>& c) {
    c.Method("Log", static_cast<void (*)(Ref<ManagedObject>)>(&Debug::Log))
        .Method("Log", static_cast<void (*)(Ref<ManagedObject>, Ref<Object>)>(&Debug::Log))
        .Method("LogWarning", static_cast<void (*)(Ref<ManagedObject>)>(&Debug::LogWarning))
        .Method("LogWarning", static_cast<void (*)(Ref<ManagedObject>, Ref<Object>)>(&Debug::LogWarning))
        .Method("LogError", static_cast<void (*)(Ref<ManagedObject>)>(&Debug::LogError))
        .Method("LogError", static_cast<void (*)(Ref<ManagedObject>, Ref<Object>)>(&Debug::LogError))
        .Method("LogException", static_cast<void (*)(Ref<System::Exception>)>(&Debug::LogException))
        .Method("LogException", static_cast<void (*)(Ref<System::Exception>, Ref<Object>)>(&Debug::LogException))
        .Method("get_isDebugBuild", &Debug::get_isDebugBuild)
        .Method("Internal_Log", &Debug::Internal_Log);
});

// Both Range overloads share one script name and are told apart by their parameter types, so the
// casts must match the declarations exactly.
ManagedClassRegistration<Random> s_Random(kManagedEngineImageName, "VeltoEngine", "Random", [](ManagedClassBuilder<Random>& c) {
    c.Method("get_seed", &Random::get_seed)
        .Method("set_seed", &Random::set_seed)
        .Method("get_value", &Random::get_value)
        .Method("Range", static_cast<float (*)(float, float)>(&Random::Range))
        .Method("Range", static_cast<int32_t (*)(int32_t, int32_t)>(&Random::Range))
        .Method("RandomRangeInt", &Random::RandomRangeInt);
});

ManagedClassRegistration<VeltoString> s_VeltoString(kManagedEngineImageName, "VeltoEngine", "VeltoString",
                                                    [](ManagedClassBuilder<VeltoString>& c) {
                                                        c.Method("Format", &VeltoString::Format);
                                                    });
}
}

VELTO_SCRIPT_API_UNIT(Application)
