// Scripts' log handlers: while a script has one registered (Application's log callbacks), every
// logged message goes on to Application.CallLogCallback.
#pragma once

#include "Runtime/Foundation/Logging/LogAssert.h"

// Told by the script side whenever its handlers change.
void SetScriptLogCallbackDefined(bool defined);
bool IsScriptLogCallbackDefined();

// The log's message callback (SetLogMessageCallback); installed while the scripting manager is
// awake. Off the threads the runtime knows nothing is forwarded.
void ForwardLogMessageToScripts(const char* message, const char* stackTrace, LogType type);
