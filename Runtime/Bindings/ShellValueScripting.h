// The platform's property-list objects (notification payloads, user information) as script
// objects: dictionaries as hashtables, arrays as lists, numbers boxed by their type encoding.
#pragma once

#include "Platform/Shell/ShellValue.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Ticks of the script date-time at the platform's reference date, 2001-01-01 00:00:00.
constexpr int64_t kReferenceDateTicks = 631139040000000000;
int64_t ReferenceDateSecondsToTicks(double seconds);

// A key that is not a string, or a value of no script form, raises "Invalid key/value type."; a
// number of an unknown encoding converts to null and its entry is left out.
ScriptingObjectPtr ShellDictionaryToScriptHashtable(const ShellValue& dictionary);
ScriptingObjectPtr ShellValueToScriptObject(const ShellValue& value);
