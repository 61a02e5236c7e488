// Utilities: printf-style formatting into standard strings and scratch strings.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "Runtime/Foundation/Utilities/ScratchString.h"

// Formatting goes through a stack buffer of this size; longer text is cut to one byte less.
constexpr size_t kFormatBufferSize = 10240;

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
ScratchString FormatScratchString(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScratchString VFormatScratchString(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
int FormatToBuffer(char* buffer, size_t size, const char* format, va_list arguments) __attribute__((format(printf, 3, 0)));
