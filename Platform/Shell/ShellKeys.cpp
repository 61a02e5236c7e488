#include "Platform/Shell/ShellKeys.h"

namespace
{
ShellKeySink g_KeySink = nullptr;
}

void ShellSetKeySink(ShellKeySink sink)
{
    g_KeySink = sink;
}

ShellKeySink ShellGetKeySink()
{
    return g_KeySink;
}

void ShellDeliverKey(const char* name, bool down)
{
    if (g_KeySink && name)
        g_KeySink(name, down);
}
