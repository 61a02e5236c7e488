// Utilities: the engine's string, a standard string with labelled storage. Texts of up to
// 15 characters stay inline (the standard library's short-string buffer).
#pragma once

#include <string>

#include "Runtime/Foundation/Memory/STLAllocator.h"

typedef std::basic_string<char, std::char_traits<char>, STLAllocator<char, MemoryLabel::String>> EngineString;
