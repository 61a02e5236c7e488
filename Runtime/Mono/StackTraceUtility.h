// Scripting bridge: the members of VeltoEngine.StackTraceUtility beyond those the engine calls
// by name (declared with the class in EngineScriptClasses.h).
#pragma once

#include <string>
#include <vector>

#include "Platform/Managed/ManagedRuntime.h"
#include "Platform/Managed/ManagedStackFrame.h"

namespace VeltoEngine
{
// One line per frame that has a method of a class: "Namespace.Class:Method(Param,Param)", then
// " (at file:line)" for a frame with a file (the project folder cut off its front) that is not
// of the engine's Debug class.
std::string ExtractFormattedStackTrace(const std::vector<ManagedStackFrameRecord>& frames);
// ExtractStackTrace's text, read from native code (no frame of its own to leave out).
std::string ExtractCurrentStackTrace();
// The same text, onto the end of text.
void AppendCurrentStackTrace(std::string& text);
// PostprocessStacktrace on UTF-8 text.
std::string PostprocessStacktraceText(const std::string& input, bool stripEngineInternalInformation);
// The message, a line break and the stack trace of ExtractStringFromExceptionInternal.
Ref<ManagedString> ExtractStringFromException(Ref<ManagedObject> exception);
// Whether the text, a line of a trace, starts with a system type; a non-text raises.
bool IsSystemStacktraceType(Ref<ManagedObject> name);
}
