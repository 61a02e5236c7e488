// Scripting bridge: the one thin layer through which the engine touches the managed runtime:
// class, method and field queries, objects, arrays, strings, handles, threads, the two fields
// that tie a script-side engine object to its native twin, the raisers and the stack traces.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

class Object;

// Classes and types.
ScriptingClassPtr FindScriptingClass(const char* assemblyName, const char* nameSpace, const char* name);
ScriptingClassPtr GetBuiltinScriptingClass(const char* name, bool optional = false);
ScriptingClassPtr GetScriptingClassFromImage(ScriptingImagePtr image, const char* nameSpace, const char* name);
ScriptingImagePtr GetCorlibImage();
ScriptingImagePtr GetScriptingClassImage(ScriptingClassPtr klass);
const char* GetScriptingClassAssemblyName(ScriptingClassPtr klass);
const char* GetScriptingClassName(ScriptingClassPtr klass);
const char* GetScriptingClassNamespace(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassParent(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
int32_t GetScriptingClassFlags(ScriptingClassPtr klass);
int32_t GetScriptingClassInstanceSize(ScriptingClassPtr klass);
int32_t GetScriptingClassArrayElementSize(ScriptingClassPtr arrayClass);
int32_t GetScriptingClassValueSize(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
ScriptingTypePtr GetScriptingClassType(ScriptingClassPtr klass);
ScriptingObjectPtr GetScriptingClassSystemType(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingClassFromSystemType(ScriptingObjectPtr systemType);
ScriptingClassPtr GetScriptingClassFromType(ScriptingTypePtr type);
ScriptingClassPtr GetScriptingTypeClassOrElementClass(ScriptingTypePtr type);
ScriptingTypePtr GetScriptingEnumBaseType(ScriptingClassPtr klass);
int32_t GetScriptingTypeCode(ScriptingTypePtr type);
std::string GetScriptingTypeName(ScriptingTypePtr type);
ScriptingClassPtr GetScriptingArrayClass(ScriptingClassPtr elementClass, int32_t rank);
bool IsGenericListClass(ScriptingClassPtr klass);
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
void GetScriptingClassMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& methods);
void GetScriptingClassFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& fields);
ScriptingFieldPtr GetScriptingClassFieldByName(ScriptingClassPtr klass, const char* name);

// Method search flags.
enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8,
};

// Methods.
ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int argumentCount);
ScriptingMethodPtr FindScriptingMethodWithFlags(ScriptingClassPtr klass, const char* name, int argumentCount, int flags);
const char* GetScriptingMethodName(ScriptingMethodPtr method);
int GetScriptingMethodParamCount(ScriptingMethodPtr method);
ScriptingTypePtr GetScriptingMethodParamType(ScriptingMethodPtr method, int index);
ScriptingTypePtr GetScriptingMethodReturnType(ScriptingMethodPtr method);
ScriptingClassPtr GetScriptingMethodClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
ScriptingMethodPtr GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
ScriptingObjectPtr InvokeScriptingMethodDirect(ScriptingMethodPtr method, ScriptingObjectPtr object, void** arguments,
                                               int count, ScriptingExceptionPtr* exception);

// Fields.
const char* GetScriptingFieldName(ScriptingFieldPtr field);
ScriptingTypePtr GetScriptingFieldType(ScriptingFieldPtr field);
ScriptingClassPtr GetScriptingFieldParent(ScriptingFieldPtr field);
int32_t GetScriptingFieldOffset(ScriptingFieldPtr field);
int32_t GetScriptingFieldFlags(ScriptingFieldPtr field);
bool ScriptingFieldIsPublic(int32_t flags);
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attribute);
std::string FormatUnsupportedEnumError(ScriptingFieldPtr field);

// Objects.
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
void ScriptingObjectInvokeDefaultConstructor(ScriptingObjectPtr object);
bool ScriptingObjectInvokeDefaultConstructorCatching(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
void ScriptingObjectConstructLogged(ScriptingObjectPtr object);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingBox(ScriptingClassPtr klass, const void* value);
void* ScriptingUnbox(ScriptingObjectPtr object);
ScriptingObjectPtr CreateScriptingObjectForClassID(int classID);
// The two fields of VeltoEngine.Object; a null wrapper reads as null and 0.
void* GetCachedNativePointer(ScriptingObjectPtr wrapper);
void SetCachedNativePointer(ScriptingObjectPtr wrapper, void* native);
int32_t GetManagedInstanceID(ScriptingObjectPtr wrapper);
void SetManagedInstanceID(ScriptingObjectPtr wrapper, int32_t instanceID);

// Arrays and strings.
uint64_t GetScriptingArrayLength(ScriptingArrayPtr array);
uint64_t GetScriptingArrayLengthUnchecked(ScriptingArrayPtr array);
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int64_t length);
void* ScriptingArrayElementAddress(ScriptingArrayPtr array, uint64_t index, int32_t elementSize);
void ScriptingArraySetRef(ScriptingArrayPtr array, uint64_t index, ScriptingObjectPtr value);
ScriptingObjectPtr GetScriptingArrayElementRef(ScriptingArrayPtr array, uint64_t index);
// Script strings convert with Utf8ToUtf16 and Utf16ToUtf8: ill-formed UTF-8 gives the empty
// string, and a lone surrogate leaves as three bytes the way back refuses, so it does not
// survive a trip through native text.
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewFromUTF8(const char* utf8, size_t byteCount);
std::string ScriptingStringToCpp(ScriptingStringPtr string);

// The string-in conversion of internal calls: a null script string reads as the empty text;
// bodies that must tell null apart test IsNull first. It has the layout of the string pointer,
// so a body may take its string parameters as ManagedStringArg.
class ManagedStringArg
{
public:
    ManagedStringArg(ScriptingStringPtr string) : m_String(string) {}
    bool IsNull() const { return m_String == nullptr; }
    std::string AsString() const { return ScriptingStringToCpp(m_String); }
    std::string ToUTF8() const { return AsString(); }
    ScriptingStringPtr GetScriptingString() const { return m_String; }

private:
    ScriptingStringPtr m_String;
};

// Collector, domain and threads.
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCHandleFree(ScriptingGCHandle handle);
void ScriptingGarbageCollect();
// Runs the finalisers the collector queued, on the calling thread (the player loop's, once a
// frame); the number run.
int RunPendingScriptingFinalizers();
struct ManagedDomain;
struct ManagedThread;
ManagedDomain* GetScriptingDomain();
ManagedThread* GetCurrentScriptingThread();
ManagedThread* AttachScriptingThread();
void DetachScriptingThread(ManagedThread* thread);

// Raisers: none returns; the script caller receives the exception. Messages are cut at 5119
// characters. Outside text is passed as an argument, never as the format.
[[noreturn]] void RaiseScriptingExceptionByName(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr wrapper);
template<typename T>
T ScriptingNullCheck(T value)
{
    if (!value)
        RaiseNullException("%s", "(null)");
    return value;
}

// Internal calls: registered by class and method ("VeltoEngine.Object::get_name"), resolved by
// the name the script side passes, with or without its parameter list.
void RegisterInternalCall(const char* name, const void* function);
const void* ResolveInternalCall(const char* lookupName);

// Stack traces.
struct ScriptingExceptionInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string stackTrace;
    int32_t errorNumber = 0;
    std::string file;
    int32_t line = -1;
};
void ScriptingLogPreprocessHook(const char* message, std::string& processedStackTrace, std::string& stackTrace,
                                int errorNumber, std::string& file, int& line, uint32_t mode, int32_t instanceID);
void PostprocessScriptingStackTrace(const std::string& rawTrace, std::string& out);
void ExtractScriptingStackTrace(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);

// Installs the object model's scripting services (handles and the twin's two fields).
void InstallObjectScriptingServices();
