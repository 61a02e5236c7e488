// Utilities: the process-wide copy buffer behind the script-side GUI copy and paste; no
// platform clipboard is involved.
#pragma once

#include <string_view>

#include "Runtime/Foundation/Utilities/EngineString.h"

EngineString GetCopyBuffer();
void SetCopyBuffer(std::string_view text);
