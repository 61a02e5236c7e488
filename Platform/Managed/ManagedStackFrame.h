// Managed runtime: the shadow stack of script frames that stack traces are read from.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

// Pushes a frame for the lifetime of the scope; invocations push one for every script
// method they run. Script code may push one by name for a direct call.
class ManagedStackFrame
{
public:
    explicit ManagedStackFrame(const ManagedMethod* method);
    explicit ManagedStackFrame(const char* name);
    ~ManagedStackFrame();
    ManagedStackFrame(const ManagedStackFrame&) = delete;
    ManagedStackFrame& operator=(const ManagedStackFrame&) = delete;
};

// One line per frame, innermost first: "Namespace.Class:Method (ParamType,ParamType)".
EngineString ManagedCaptureStackTrace();
int ManagedGetStackDepth();
EngineString ManagedFormatMethodName(const ManagedMethod* method);
