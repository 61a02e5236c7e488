// Generates the fixed-function text for an arbitrary 44-byte state: the generator must stay inside
// its tables whatever the counts, combiner words and flags say, and its braces must balance.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDeviceMetal/FixedFunctionMetal.h"

namespace
{
int Quiet(int, const char*, va_list) { return 0; }

void CheckBalanced(const std::string& text)
{
    long depth = 0;
    for (char c : text)
    {
        depth += c == '{' ? 1 : (c == '}' ? -1 : 0);
        if (depth < 0)
            abort();
    }
    if (depth != 0)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConsolePrintHook(&Quiet);
    FixedFunctionStateMetal key;
    memset(&key, 0, sizeof(key));
    memcpy(&key, data, size < sizeof(key) ? size : sizeof(key));
    CheckBalanced(GenerateFixedFunctionSource(key));
    CheckBalanced(GenerateFixedFunctionVertexSource(key));
    CheckBalanced(GenerateFixedFunctionFragmentSource(key));
    for (int stage = -1; stage <= 5; ++stage)
        (void)StageSamplesTexture(key, stage);
    return 0;
}
