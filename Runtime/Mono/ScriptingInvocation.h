// Scripting bridge: every call from engine code into script code. A script exception is
// caught, kept and logged against the engine object the call was made for; it never unwinds
// into engine code.
#pragma once

#include <string>

#include "Runtime/Mono/ScriptingTypes.h"

// Kind codes of the arguments.
enum ScriptingArgumentKind
{
    kScriptingArgumentBoolean = 0,
    kScriptingArgumentInt = 1,
    kScriptingArgumentFloat = 2,
    kScriptingArgumentString = 3,
    kScriptingArgumentObject = 4,
    kScriptingArgumentStruct = 5,
    kScriptingArgumentArray = 6,
    kScriptingArgumentIntPtr = 8,
};

struct ScriptingArgumentList
{
    enum { kMaxArguments = 10 };

    ScriptingArgumentList();

    // Each adder fills the next place; an eleventh argument is refused with an error.
    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* text);
    void AddString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    void AddStruct(void* data);
    void AddArray(ScriptingArrayPtr array);
    void AddIntPtr(void* value);

    int GetCount() const { return count; }
    // Lowers the count to the method's parameter count; never raises it.
    void AdjustToMethod(ScriptingMethodPtr method);
    bool MatchesMethod(ScriptingMethodPtr method) const;

    uint64_t values[kMaxArguments];
    void* argumentPointers[kMaxArguments];
    int32_t kinds[kMaxArguments];
    int32_t count;

private:
    bool Reserve(int kind);
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() {}
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr m) : method(m) {}

    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut);
    virtual bool Check() { return true; }
    ScriptingObjectPtr InvokeLocal();
    // True only for a bool result of true without exception.
    bool InvokeReturnsBool();
    bool InvokeReturnsBool(ScriptingExceptionPtr* exceptionOut);

    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr object = nullptr;
    int32_t logContextInstanceID = 0;
    bool logException = true;
    ScriptingExceptionPtr exception = nullptr;

protected:
    ScriptingObjectPtr InvokeWith(void** arguments, int count, ScriptingExceptionPtr* exceptionOut);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() {}
    explicit ScriptingInvocation(ScriptingMethodPtr m) : ScriptingInvocationNoArgs(m) {}
    ScriptingInvocation(ScriptingObjectPtr target, const char* methodName);
    ScriptingInvocation(const char* assemblyName, const char* nameSpace, const char* className, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut) override;
    bool Check() override;
    ScriptingObjectPtr InvokeLocal();
    void AdjustArgumentsToMatchMethod() { arguments.AdjustToMethod(method); }

    ScriptingArgumentList arguments;
};

// A call without arguments as an invocation of the method makes it (the exception logged against
// the instance identifier, kept in exceptionOut), without building one: for the calls made for
// every component every frame.
ScriptingObjectPtr InvokeScriptingMethodLogged(ScriptingMethodPtr method, ScriptingObjectPtr object,
                                               int32_t logContextInstanceID, ScriptingExceptionPtr* exceptionOut);

// Not called (null) when the arguments do not match the method.
ScriptingObjectPtr CheckedInvoke(ScriptingInvocationNoArgs& invocation);

// Calls a static method with the wrapper of the native object as its one argument (the
// cameras' pre-cull, pre-render and post-render callbacks).
class Object;
ScriptingObjectPtr InvokeStaticWithObjectArgument(ScriptingMethodPtr method, Object* object);

// Logs a script exception with its script stack trace as an exception entry (mode 0x20104)
// against the instance identifier; the prefix goes before the message.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix);

// Sees every script exception entry as it is logged (message, stack trace, mode, instance
// identifier); for diagnostics and tests. Null removes it.
typedef void (*ScriptingExceptionLogListener)(const char* message, const char* stackTrace, uint32_t mode,
                                              int32_t instanceID);
void SetScriptingExceptionLogListener(ScriptingExceptionLogListener listener);

ScriptingMethodPtr FindScriptingMethodByNames(const char* assemblyName, const char* nameSpace, const char* className,
                                              const char* methodName);
