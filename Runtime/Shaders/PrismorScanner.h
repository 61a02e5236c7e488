// The Prismor scanner: shader text to tokens, with the line counter every parse message carries.
// One scan at a time: its state is process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

class ShaderErrors;
class BaseAllocator;

namespace PrismorScanner
{
// Copies the text (followed by two NUL bytes); line 1, state Initial.
void BeginText(const char* text, size_t length);
// The next token code; 0 at end of input. The value is in the parser's token value.
int Lex();
void EndText();

// "Parse error: <message>" as an error at the current line.
void ReportError(const char* message);
int32_t GetLine();

// Where messages of the scan go (null: dropped).
void SetErrors(ShaderErrors* errors);
ShaderErrors* GetErrors();

// Token texts come from the parse's temporary string memory when one is set, else the heap.
char* CopyText(const char* text, size_t length);
void ReleaseText(char* text);
// The temporary string memory of the parse, or null for the heap.
void SetTextAllocator(BaseAllocator* allocator);
} // namespace PrismorScanner
