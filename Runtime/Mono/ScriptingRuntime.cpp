// Scripting bridge: the access layer over the managed runtime.
#include "Runtime/Mono/ScriptingRuntime.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/StackTraceUtility.h"

// Answers native queries about managed classes, methods, fields and objects, partly by reading the
// runtime's descriptors directly and partly by forwarding to its Managed functions. Lookups in
// loaded assemblies go through GetMonoManager, and cached script methods come from
// GetScriptingManager; code that needs either one tests for its absence first. The raisers format
// their text, pick an exception class and leave through ManagedRaise without returning. The log
// hook captures a trace, adds the native location and hands it to PostprocessScriptingStackTrace,
// which ExtractScriptingStackTrace also uses for exceptions. State kept between calls is the
// project folder flag, a per-thread copy of the last processed trace and the installed services
// object.
ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name)
{
    MonoManager* manager = GetMonoManager();
    if (manager)
        return manager->FindClassInLoadedAssemblies(assemblyName, nameSpace, name);
    // Without a manager the assembly name is ignored and only the corlib is searched, so a class
    // of another assembly is not found this early.
    return ManagedClassFromName(ManagedGetCorlibImage(), nameSpace, name);
}

// Without a manager the result is null even when optional is false, so callers that can run early
// must test it.
ScriptingClassPtr GetBuiltinScriptingClass(const char* name, bool optional)
{
    MonoManager* manager = GetMonoManager();
    return manager ? manager->FindClassInEngineAssembly(name, optional) : nullptr;
}

ScriptingClassPtr GetScriptingClassFromImage(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return ManagedClassFromName(image, nameSpace, name);
}

ScriptingImagePtr GetCorlibImage() { return ManagedGetCorlibImage(); }
ScriptingImagePtr GetScriptingClassImage(ScriptingClassPtr klass) { return klass ? klass->m_Image : nullptr; }
const char* GetScriptingClassAssemblyName(ScriptingClassPtr klass) { return ManagedImageGetName(GetScriptingClassImage(klass)); }
// A null class gives an empty text rather than null, so the result can go straight to a %s, as
// FormatUnsupportedEnumError does. Otherwise the pointer refers to the class's own string and must
// not be freed or kept longer than the class.
const char* GetScriptingClassName(ScriptingClassPtr klass) { return klass ? klass->m_Name.c_str() : ""; }
const char* GetScriptingClassNamespace(ScriptingClassPtr klass) { return klass ? klass->m_Namespace.c_str() : ""; }
ScriptingClassPtr GetScriptingClassParent(ScriptingClassPtr klass) { return klass ? klass->m_Parent : nullptr; }
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other) { return ManagedClassIsSubclassOf(klass, other); }
bool ScriptingClassIsValueType(ScriptingClassPtr klass) { return klass && (klass->m_Flags & kManagedClassValueType); }
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return klass && (klass->m_Flags & kManagedClassEnum); }
bool ScriptingClassIsGeneric(ScriptingClassPtr klass) { return klass && (klass->m_Flags & kManagedClassGeneric); }
// Interfaces count as abstract here, so a true result means the class is one or the other.
bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return klass && (klass->m_Flags & (kManagedClassAbstract | kManagedClassInterface));
}
// Generic parameters count as interfaces too. Code that needs a real interface must also rule out
// kManagedClassGenericParameter.
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return klass && (klass->m_Flags & (kManagedClassInterface | kManagedClassGenericParameter));
}
// These are the type attributes, a different field from the m_Flags bits the predicates above
// test; the kManagedClass constants must not be applied to this result.
int32_t GetScriptingClassFlags(ScriptingClassPtr klass) { return klass ? int32_t(klass->m_TypeAttributes) : 0; }
int32_t GetScriptingClassInstanceSize(ScriptingClassPtr klass) { return klass ? klass->m_InstanceSize : 0; }
int32_t GetScriptingClassArrayElementSize(ScriptingClassPtr arrayClass) { return ManagedClassGetArrayElementSize(arrayClass); }
int32_t GetScriptingClassValueSize(ScriptingClassPtr klass) { return ManagedClassGetValueSize(klass); }
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute) { return ManagedClassHasAttribute(klass, attribute); }
ScriptingTypePtr GetScriptingClassType(ScriptingClassPtr klass) { return ManagedClassGetType(klass); }
ScriptingObjectPtr GetScriptingClassSystemType(ScriptingClassPtr klass) { return ManagedClassGetSystemType(klass); }
ScriptingClassPtr GetScriptingClassFromSystemType(ScriptingObjectPtr systemType) { return ManagedClassFromSystemType(systemType); }
ScriptingClassPtr GetScriptingClassFromType(ScriptingTypePtr type) { return ManagedTypeGetClass(type); }
// Strips one array level only: for int[] it gives int, but for int[][] it gives int[]. A type that
// is not an array gives its own class.
ScriptingClassPtr GetScriptingTypeClassOrElementClass(ScriptingTypePtr type)
{
    ScriptingClassPtr klass = ManagedTypeGetClass(type);
    return klass && (klass->m_Flags & kManagedClassArray) ? klass->m_ElementClass : klass;
}
// m_ElementClass is also used by arrays, where it is the item class, so the enum flag has to be
// tested before reading it as the enum's underlying type.
ScriptingTypePtr GetScriptingEnumBaseType(ScriptingClassPtr klass)
{
    return klass && klass->m_ElementClass && (klass->m_Flags & kManagedClassEnum) ? ManagedClassGetType(klass->m_ElementClass) : nullptr;
}
int32_t GetScriptingTypeCode(ScriptingTypePtr type) { return ManagedTypeGetCode(type); }
std::string GetScriptingTypeName(ScriptingTypePtr type)
{
    EngineString name = ManagedClassGetFullName(ManagedTypeGetClass(type));
    return std::string(name.data(), name.size());
}
ScriptingClassPtr GetScriptingArrayClass(ScriptingClassPtr elementClass, int32_t rank) { return ManagedArrayClass(elementClass, rank); }

bool IsGenericListClass(ScriptingClassPtr klass)
{
    if (!klass)
        return false;
    // A constructed class such as a list of int points to its generic definition; the open
    // definition has no such pointer and stands for itself.
    ScriptingClassPtr definition = klass->m_GenericDefinition ? klass->m_GenericDefinition : klass;
    // Every list result of a component search asks: the class library's own definition is
    // recognised without comparing names.
    if (definition == ManagedCorlibListDefinition())
        return true;
    // Name and image must both match, so a class with the same name in a user assembly is not
    // taken for the corlib's list.
    return definition->m_Name == "List`1" && definition->m_Image == GetCorlibImage();
}

ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    // The field is taken by position, not by name, so the result depends on the declaration order
    // in the list class. The size test keeps index 1 in range.
    if (!IsGenericListClass(klass) || klass->m_Fields.size() < 2)
        return nullptr;
    return klass->m_Fields[1];
}

// Appends to the vector without clearing it and adds only the methods the class itself declares.
// For inherited ones, call it again for each GetScriptingClassParent. A null class adds nothing.
void GetScriptingClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods)
{
    if (klass)
        for (ScriptingMethodPtr method : klass->m_Methods)
            methods.push_back(method);
}

// Like GetScriptingClassMethods, this appends, and leaves out inherited fields.
void GetScriptingClassFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields)
{
    if (klass)
        for (ScriptingFieldPtr field : klass->m_Fields)
            fields.push_back(field);
}

ScriptingFieldPtr GetScriptingClassFieldByName(ScriptingClassPtr klass, const char* name) { return ManagedClassFindField(klass, name); }

ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int argumentCount)
{
    return FindScriptingMethodWithFlags(klass, name, argumentCount, 0);
}

// Searches the class and then its parents, and the first match in declaration order wins. An
// argumentCount of -1 accepts any count. Parameter types are not compared, so of two overloads
// with one parameter each the one declared first is returned. A null class or name gives null,
// which lets a failed class lookup be passed straight in.
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int argumentCount, int flags)
{
    if (!name)
        return nullptr;
    bool filtered = (flags & (kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly | kScriptingMethodNoParameters)) != 0;
    for (ScriptingClassPtr level = klass; level; level = level->m_Parent)
    {
        for (ScriptingMethodPtr method : level->m_Methods)
        {
            int count = static_cast<int>(method->m_Parameters.size());
            // Open generic methods are passed over even when name and count fit.
            if (method->m_Name != name || (argumentCount != -1 && argumentCount != count) ||
                (method->m_Flags & kManagedMethodGenericDefinition))
                continue;
            bool isStatic = (method->m_Flags & kManagedMethodStatic) != 0;
            // The filters add up. Asking for instance-only and static-only together (1 | 2 = 3)
            // rejects static methods by the first test and instance methods by the second, so
            // nothing is ever found.
            if (filtered && (((flags & kScriptingMethodStaticOnly) && !isStatic) ||
                             ((flags & kScriptingMethodInstanceOnly) && isStatic) ||
                             ((flags & kScriptingMethodNoParameters) && count > 0)))
                continue;
            return method;
        }
        // Tested after the class's own methods have been tried, so the flag stops the climb to the
        // parent and not the search of the class itself.
        if (flags & kScriptingMethodThisClassOnly)
            return nullptr;
    }
    return nullptr;
}

const char* GetScriptingMethodName(ScriptingMethodPtr method) { return method ? method->m_Name.c_str() : ""; }
int GetScriptingMethodParamCount(ScriptingMethodPtr method) { return method ? static_cast<int>(method->m_Parameters.size()) : 0; }
// An index outside 0 to count - 1, or a null method, gives null; with two parameters, index 2 is
// already out of range.
ScriptingTypePtr GetScriptingMethodParamType(ScriptingMethodPtr method, int index)
{
    return method && index >= 0 && index < GetScriptingMethodParamCount(method) ? method->m_Parameters[index] : nullptr;
}
ScriptingTypePtr GetScriptingMethodReturnType(ScriptingMethodPtr method) { return method ? method->m_ReturnType : nullptr; }
ScriptingClassPtr GetScriptingMethodClass(ScriptingMethodPtr method) { return method ? method->m_Class : nullptr; }
// A null method gives false as well, so false alone does not prove that the method is static.
bool ScriptingMethodIsInstance(ScriptingMethodPtr method) { return method && !(method->m_Flags & kManagedMethodStatic); }
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return method && attribute && ManagedAttributesContain(method->m_Attributes, attribute);
}
ScriptingMethodPtr GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return ManagedGetVirtualMethod(object, method);
}

// The invocation is given a valid exception slot even when the caller passes null. A caller that
// must tell a thrown exception from a null result has to pass its own.
ScriptingObjectPtr InvokeScriptingMethodDirect(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments,
                                               int count, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    return InvokeScriptingMethod(method, object, arguments, count, exception ? exception : &local);
}

const char* GetScriptingFieldName(ScriptingFieldPtr field) { return field ? field->m_Name.c_str() : ""; }
ScriptingTypePtr GetScriptingFieldType(ScriptingFieldPtr field) { return field ? field->m_Type : nullptr; }
ScriptingClassPtr GetScriptingFieldParent(ScriptingFieldPtr field) { return field ? field->m_Parent : nullptr; }
int32_t GetScriptingFieldOffset(ScriptingFieldPtr field) { return field ? field->m_Offset : 0; }
int32_t GetScriptingFieldFlags(ScriptingFieldPtr field) { return field ? int32_t(field->m_Flags) : 0; }
// The low four bits are one access value, not separate flags, so they are compared as a whole:
// 0x16 & 0xF is 6 and passes, while 0x7 holds both bits of 6 but is 7 and fails. The flags of a
// null field are 0, which also fails.
bool ScriptingFieldIsPublic(int32_t flags) { return (flags & 0xF) == 6; }
// The class argument is ignored; the attributes are read from the field alone.
bool ScriptingFieldHasAttribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return field && attribute && ManagedAttributesContain(field->m_Attributes, attribute);
}

std::string FormatUnsupportedEnumError(ScriptingFieldPtr field)
{
    std::string type = GetScriptingTypeName(GetScriptingFieldType(field));
    char text[1024];
    // snprintf cuts the text at 1023 characters plus the terminator, so very long type or class
    // names shorten the message and do not overrun the buffer.
    snprintf(text, sizeof(text), "Unsupported enum type '%s' used for field '%s' in class '%s'", type.c_str(),
             GetScriptingFieldName(field), GetScriptingClassName(GetScriptingFieldParent(field)));
    return text;
}

ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass) { return ManagedObjectNew(klass); }
void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object) { ManagedObjectInvokeDefaultConstructor(object); }
bool ScriptingObjectInvokeDefaultConstructorCatching(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    return ManagedObjectInvokeDefaultConstructorCatching(object, exception ? exception : &local);
}
// For callers that cannot handle a script exception: a throwing constructor is logged and the call
// returns normally. The caller gets no sign of it and still holds the object.
void ScriptingObjectConstructLogged(ScriptingObjectPtr object)
{
    if (!object)
        return;
    ScriptingExceptionPtr exception = nullptr;
    if (!ManagedObjectInvokeDefaultConstructorCatching(object, &exception))
        LogScriptingException(exception, 0, "");
}
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object) { return ManagedObjectGetClass(object); }
ScriptingObjectPtr ScriptingBox(ScriptingClassPtr klass, const void* value) { return ManagedBox(klass, value); }
void* ScriptingUnbox(ScriptingObjectPtr object) { return ManagedUnbox(object); }

// Finds the nearest script class by climbing the native hierarchy. If ID 5 has no script class and
// its superclass is 2, which has one, the result is a new object of 2's class. Null means there is
// no manager or no class was found on the way up.
ScriptingObjectPtr CreateScriptingObjectForClassID(int classID)
{
    ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return nullptr;
    int asked = classID;
    while (true)
    {
        if (ScriptingClassPtr klass = manager->ClassIDToScriptingClass(classID))
            if (classID != 0 || asked == 0)
                return ScriptingObjectNew(klass);
        if (classID == 0)
            return nullptr;
        classID = Object::GetSuperClassID(classID);
        // ID 0 ends the climb and never stands in for another class. Its script class is used only
        // when the caller asked for 0 itself.
        if (classID == 0 && asked != 0)
            return nullptr;
    }
}

void* GetCachedNativePointer(ScriptingObjectPtr wrapper)
{
    // VeltoEngine::Object is the script-side layout, not the native Object whose GetSuperClassID
    // is called above. The cast is unchecked, so a non-null wrapper must really be an instance of
    // that class or of one derived from it; the three accessors below rely on the same rule.
    return wrapper ? static_cast<VeltoEngine::Object*>(wrapper)->m_CachedPtr : nullptr;
}
void SetCachedNativePointer(ScriptingObjectPtr wrapper, void* native)
{
    if (wrapper)
        static_cast<VeltoEngine::Object*>(wrapper)->m_CachedPtr = native;
}
int32_t GetManagedInstanceID(ScriptingObjectPtr wrapper) { return wrapper ? static_cast<VeltoEngine::Object*>(wrapper)->m_InstanceID : 0; }
void SetManagedInstanceID(ScriptingObjectPtr wrapper, int32_t instanceID)
{
    if (wrapper)
        static_cast<VeltoEngine::Object*>(wrapper)->m_InstanceID = instanceID;
}

uint64_t GetScriptingArrayLength(ScriptingArrayPtr array) { return array ? array->m_Length : 0; }
// The array must not be null here; GetScriptingArrayLength is the form that reads null as 0.
uint64_t GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array) { return array->m_Length; }
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int64_t length)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingArrayPtr array = ManagedArrayNew(elementClass, length, &exception);
    // A failure that comes with an exception is passed on through ManagedThrow. A failure without
    // one still returns null, so the result needs a test.
    if (!array && exception)
        ManagedThrow(exception);
    return array;
}
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, uint64_t index, int32_t elementSize)
{
    return ManagedArrayElementAddress(array, index, elementSize);
}
void ScriptingArraySetRef(ScriptingArrayPtr array, uint64_t index, ScriptingObjectPtr value) { ManagedArraySetRef(array, index, value); }
ScriptingObjectPtr GetScriptingArrayElementRef(ScriptingArrayPtr array, uint64_t index) { return ManagedArrayGetRef(array, index); }
ScriptingStringPtr ScriptingStringNew(const char* utf8) { return ManagedStringNew(utf8); }
ScriptingStringPtr ScriptingStringNewFromUTF8(const char* utf8, size_t byteCount) { return ManagedStringNewUTF8(utf8, byteCount); }
std::string ScriptingStringToCpp(ScriptingStringPtr string)
{
    EngineString text;
    // A failed conversion gives the empty text, which the caller cannot tell from an empty script
    // string. On success data and size are both used, so the copy does not stop at a null
    // character.
    if (!ManagedStringToUTF8(string, text))
        return std::string();
    return std::string(text.data(), text.size());
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object) { return ManagedGCHandleNew(object, true); }
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle) { return ManagedGCHandleGetTarget(handle); }
void ScriptingGCHandleFree(ScriptingGCHandle handle) { ManagedGCHandleFree(handle); }
void ScriptingGarbageCollect() { ManagedGCCollect(); }
int RunPendingScriptingFinalizers() { return ManagedRunPendingFinalizers(); }
ManagedDomain* GetScriptingDomain() { return ManagedGetDomain(); }
ManagedThread* GetCurrentScriptingThread() { return ManagedThreadCurrent(); }
ManagedThread* AttachScriptingThread() { return ManagedThreadAttach(); }
void DetachScriptingThread(ManagedThread* thread) { ManagedThreadDetach(thread); }

namespace
{
// The message as the managed raisers format it.
#define VELTO_FORMAT_MESSAGE(format)                          \
    ManagedExceptionMessage message;                          \
    va_list args;                                             \
    va_start(args, format);                                   \
    ManagedFormatExceptionMessage(message, format, args);     \
    va_end(args);

[[noreturn]] void RaiseInClass(ScriptingClassPtr klass, const char* message)
{
    // The message is data here: it is never formatted again.
    ManagedRaise(klass, message);
}

// Looks the class up in the corlib image directly, so these raisers work before a MonoManager
// exists.
[[noreturn]] void RaiseCorlib(const char* nameSpace, const char* name, const char* message)
{
    RaiseInClass(ManagedClassFromName(ManagedGetCorlibImage(), nameSpace, name), message);
}
}

void RaiseScriptingExceptionByName(const char* nameSpace, const char* name, const char* format, ...)
{
    // The macro declares the local buffer named message, formats into it and closes the argument
    // list before the raise, because no code after the raise would run.
    VELTO_FORMAT_MESSAGE(format)
    RaiseCorlib(nameSpace, name, message);
}

void RaiseEngineException(const char* format, ...)
{
    VELTO_FORMAT_MESSAGE(format)
    MonoManager* manager = GetMonoManager();
    // The manager's first assembly image is preferred; the runtime's engine image serves when
    // there is no manager or that slot is empty.
    ScriptingImagePtr image = manager ? manager->GetAssemblyImage(0) : nullptr;
    if (!image)
        image = ManagedGetEngineImage();
    RaiseInClass(ManagedClassFromName(image, "VeltoEngine", "VeltoException"), message);
}

void RaiseOutOfRangeException(const char* format, ...)
{
    VELTO_FORMAT_MESSAGE(format)
    RaiseCorlib("System", "IndexOutOfRangeException", message);
}

void RaiseNullException(const char* format, ...)
{
    VELTO_FORMAT_MESSAGE(format)
    RaiseCorlib("System", "NullReferenceException", message);
}

void RaiseArgumentException(const char* format, ...)
{
    VELTO_FORMAT_MESSAGE(format)
    RaiseCorlib("System", "ArgumentException", message);
}

void RaiseSecurityException(const char* format, ...)
{
    VELTO_FORMAT_MESSAGE(format)
    RaiseCorlib("System.Security", "SecurityException", message);
}

// The object is not used, and the message is empty because there is nothing to format.
void RaiseNullExceptionObject(ScriptingObjectPtr) { RaiseCorlib("System", "NullReferenceException", ""); }

void RegisterInternalCall(const char* name, const void* function) { ManagedRegisterInternalCall(name, function); }
const void* ResolveInternalCall(const char* lookupName) { return ManagedLookupInternalCall(lookupName); }

// A second data member, a virtual method or a hand-written copy constructor or destructor in
// ManagedStringArg would break this, since such a type may no longer be passed the way a plain
// pointer is.
static_assert(sizeof(ManagedStringArg) == sizeof(ScriptingStringPtr) && std::is_trivially_copyable_v<ManagedStringArg>,
              "a string parameter of an internal call may be declared as ManagedStringArg");

namespace
{
// ORs all bytes together, so one byte with its top bit set shows in the result: 0x41 | 0xC3 is
// 0xC3, which is not below 0x80. Empty text counts as ASCII.
bool IsAscii(std::string_view text)
{
    // Without an early exit the loop runs over whole vectors; a trace is nearly always ASCII.
    unsigned char bits = 0;
    for (const char c : text)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}
}

// Fills stackTrace with the current script trace plus the native location, and processedStackTrace
// with its readable form. When it leaves at one of the first checks, both strings stay as the
// caller passed them.
void ScriptingLogPreprocessHook(const char*, std::string& processedStackTrace, std::string& stackTrace, int,
                                std::string& file, int& line, uint32_t mode, int32_t)
{
    // A trace is taken only on the main thread, with that thread attached to the managed runtime,
    // and only if neither the message's mode nor the setting for its log type turns traces off.
    if (!Thread::CurrentThreadIsMainThread() || !GetCurrentScriptingThread() || (mode & kLogModeNoStackTrace) ||
        GetStackTraceLogType(LogTypeForMode(mode)) == kStackTraceLogNone)
        return;
    // The manager's lookup is made once; a name lookup on every message costs more than the trace.
    ScriptingManager* manager = GetScriptingManager();
    ScriptingMethodPtr extract = manager ? manager->GetCommonClasses().stackTraceUtility_ExtractStackTrace : nullptr;
    // Tried only when the cached method is missing. If the class is not found either, the null
    // passes through the method search and the hook returns below.
    if (!extract)
        extract = FindScriptingMethod(FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "StackTraceUtility"),
                                      "ExtractStackTrace", 0);
    if (!extract)
        return;
    // ASCII text would come back from the script string unchanged, so it is taken as it is;
    // other text takes the script call and its conversions. It is written straight into the
    // message's text, whose buffer the log keeps from one message to the next.
    stackTrace.clear();
    // This native trace also decides the path: it is kept if it is ASCII and replaced by the
    // script method's result if not.
    VeltoEngine::AppendCurrentStackTrace(stackTrace);
    if (!IsAscii(stackTrace))
    {
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = InvokeScriptingMethod(extract, nullptr, nullptr, 0, &exception);
        if (exception)
        {
            // Drops the native trace, so a failed extraction leaves an empty stackTrace and not
            // text that skipped the conversion.
            stackTrace.clear();
            PrintConsole("%s", "Failed to extract Tamrix stacktrace from Log message\n");
            return;
        }
        stackTrace = ScriptingStringToCpp(static_cast<ScriptingStringPtr>(result));
    }
    // With no script frames the native location is not added either, and processedStackTrace is
    // left alone.
    if (stackTrace.empty())
        return;
    if (!(mode & kLogModeNoScriptLocation))
    {
        char location[64];
        snprintf(location, sizeof(location), " line %d]", line);
        stackTrace.append("\n[").append(file).append(location);
    }
    PostprocessScriptingStackTrace(stackTrace, processedStackTrace);
}

// Leaves out unchanged when there is no manager, no postprocess method, or the processing fails,
// so callers put a usable fallback there first. The two arguments must be different strings: the
// ASCII path keeps a view into rawTrace and reads it again after writing out.
void PostprocessScriptingStackTrace(const std::string& rawTrace, std::string& out)
{
    ScriptingManager* manager = GetScriptingManager();
    if (!manager)
        return;
    CommonScriptingClasses& common = manager->GetCommonClasses();
    static bool s_ProjectFolderSet = false;
    if (!s_ProjectFolderSet)
    {
        // Set before the invocation, so the call is tried once whatever its outcome, and a nested
        // call to this function does not start it again.
        s_ProjectFolderSet = true;
        if (common.stackTraceUtility_SetProjectFolder)
        {
            ScriptingInvocation invocation(common.stackTraceUtility_SetProjectFolder);
            invocation.arguments.AddString("TAMRIXTOBEIMPLEMENTED");
            invocation.InvokeLocal();
        }
    }
    if (!common.stackTraceUtility_PostprocessStacktrace)
        return;
    // ASCII text comes back from the script string unchanged, so it is processed as it is.
    // The text up to a first null character, as a script string would take it.
    const std::string_view text(rawTrace.c_str());
    if (IsAscii(text))
    {
        // Messages logged again and again from one place have one trace: the last result is
        // kept with the text and project folder it came from.
        thread_local std::string t_LastText, t_LastResult;
        thread_local std::u16string t_LastFolder;
        // The folder is read on each call because the cached result holds only for the folder it
        // was made with. A null folder compares equal to an empty one.
        const ManagedString* folder = VeltoEngine::StackTraceUtility::s_ProjectFolder.Get();
        const std::u16string_view folderText =
            folder ? std::u16string_view(folder->Chars(), size_t(folder->m_Length)) : std::u16string_view();
        // An empty t_LastText means nothing is cached yet, so an empty trace is processed every
        // time.
        if (!t_LastText.empty() && text == t_LastText && folderText == t_LastFolder)
        {
            out = t_LastResult;
            return;
        }
        try
        {
            // The cache is updated only after the processing succeeds; if that throws, the cached
            // text, folder and result still belong together.
            out = VeltoEngine::PostprocessStacktraceText(std::string(text), true);
            t_LastText = text;
            t_LastFolder = folderText;
            t_LastResult = out;
        }
        catch (...)
        {
            PrintConsole("%s", "Failed to postprocess stacktrace\n");
        }
        return;
    }
    ScriptingInvocation invocation(common.stackTraceUtility_PostprocessStacktrace);
    // The failure is caught and reported to the console below. This function also runs inside the
    // log hook, so the invocation is told not to log the exception itself.
    invocation.logException = false;
    invocation.arguments.AddString(rawTrace.c_str());
    // The same flag value as in the native call above; both must change together, or ASCII and
    // other traces would be processed differently.
    invocation.arguments.AddBoolean(true);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception)
    {
        PrintConsole("%s", "Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToCpp(static_cast<ScriptingStringPtr>(result));
}

// Fills info from a script exception, through the script-side helper when it exists. If the helper
// itself throws, an error naming the second exception's class is logged and info is not touched.
void ExtractScriptingStackTrace(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    ScriptingManager* manager = GetScriptingManager();
    ScriptingMethodPtr extract = manager ? manager->GetCommonClasses().stackTraceUtility_ExtractStringFromExceptionInternal : nullptr;
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr trace = nullptr;
    if (extract)
    {
        // The exception is passed as the object pointer itself, while the two strings are passed
        // by address so that the script method can write them. The order must match its parameter
        // list.
        void* arguments[] = {exception, &message, &trace};
        ScriptingExceptionPtr inner = nullptr;
        InvokeScriptingMethod(extract, nullptr, arguments, 3, &inner);
        if (inner)
        {
            std::string text = std::string("Couldn't extract exception string from exception (another exception of class '") +
                               GetScriptingClassName(GetScriptingObjectClass(inner)) +
                               "' was thrown while processing the stack trace)";
            ErrorString(text.c_str());
            return;
        }
    }
    else
    {
        // Without the script-side helper, the runtime's own fields.
        message = ManagedExceptionGetMessage(exception);
        trace = ManagedExceptionGetStackTrace(exception);
    }
    // A null message or trace leaves the matching fields of info as they were.
    if (message)
        info.message = ScriptingStringToCpp(message);
    if (trace)
    {
        info.stackTrace = ScriptingStringToCpp(trace);
        // The raw trace is copied first because postprocessing may return without writing; the
        // processed field then still holds a readable trace.
        info.processedStackTrace = info.stackTrace;
        PostprocessScriptingStackTrace(info.stackTrace, info.processedStackTrace);
    }
    // These three are fixed values, not taken from the exception, so readers of info cannot use
    // them to locate the error.
    info.errorNumber = 0;
    info.file = "currently not available on Tamrix";
    info.line = -1;
}

namespace
{
// Lets the native object model reach handles and the twin's two fields through an interface,
// without calling the bridge functions directly.
class BridgeObjectScriptingServices : public ObjectScriptingServices
{
public:
    // The leading :: is needed in all four overrides: without it the name would find the member
    // itself, not the bridge function. Handles cross this interface as int32_t and are cast back
    // when freed.
    int32_t ScriptingGCHandleNew(ScriptingObjectPtr object) override { return int32_t(::ScriptingGCHandleNew(object)); }
    void ScriptingGCHandleFree(int32_t handle) override { ::ScriptingGCHandleFree(ScriptingGCHandle(handle)); }
    void SetCachedNativePointer(ScriptingObjectPtr twin, Object* native) override { ::SetCachedNativePointer(twin, native); }
    void SetManagedInstanceID(ScriptingObjectPtr twin, int32_t instanceID) override { ::SetManagedInstanceID(twin, instanceID); }
};
}

void InstallObjectScriptingServices()
{
    // Static because the object model is given a pointer to it, which has to stay valid after this
    // function returns. Calling again passes the same object.
    static BridgeObjectScriptingServices s_Services;
    SetObjectScriptingServices(&s_Services);
}
