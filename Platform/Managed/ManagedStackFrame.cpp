// Managed runtime: the per-thread shadow stack of script frames.
#include "Platform/Managed/ManagedStackFrame.h"

#include "Platform/Managed/ManagedMetadata.h"

namespace
{
// Frames past the limit are counted but not named.
constexpr int kMaxNamedFrames = 256;

struct ShadowFrame
{
    const ManagedMethod* method;
    const char* name;
    const char* file;
    int32_t line;
};

struct ShadowStack
{
    ShadowFrame frames[kMaxNamedFrames];
    int depth = 0;
};

thread_local ShadowStack t_Stack;

void Push(const ManagedMethod* method, const char* name, const char* file = nullptr, int32_t line = 0)
{
    ShadowStack& stack = t_Stack;
    if (stack.depth < kMaxNamedFrames)
        stack.frames[stack.depth] = {method, name, file, line};
    ++stack.depth;
}
}

ManagedStackFrame::ManagedStackFrame(const ManagedMethod* method) { Push(method, nullptr); }

ManagedStackFrame::ManagedStackFrame(const ManagedMethod* method, const char* file, int32_t line)
{
    Push(method, nullptr, file, line);
}

ManagedStackFrame::ManagedStackFrame(const char* name) { Push(nullptr, name); }

int ManagedGetStackFrames(ManagedStackFrameRecord* frames, int capacity, int skip)
{
    ShadowStack& stack = t_Stack;
    const int named = stack.depth < kMaxNamedFrames ? stack.depth : kMaxNamedFrames;
    int count = 0;
    for (int i = named - 1 - (skip > 0 ? skip : 0); i >= 0; --i, ++count)
        if (count < capacity)
        {
            const ShadowFrame& frame = stack.frames[i];
            frames[count] = {frame.method, frame.name, frame.file, frame.line};
        }
    return count;
}

ManagedStackFrame::~ManagedStackFrame() { --t_Stack.depth; }

int ManagedGetStackDepth() { return t_Stack.depth; }

EngineString ManagedFormatMethodName(const ManagedMethod* method)
{
    if (!method)
        return EngineString();
    EngineString text = ManagedClassGetFullName(method->m_Class) + ":" + method->m_Name + " (";
    for (uint64_t i = 0; i < method->m_Parameters.size(); ++i)
    {
        if (i)
            text += ",";
        text += ManagedClassGetFullName(method->m_Parameters[i]->m_Class);
    }
    return text + ")";
}

EngineString ManagedCaptureStackTrace()
{
    ShadowStack& stack = t_Stack;
    EngineString trace;
    int named = stack.depth < kMaxNamedFrames ? stack.depth : kMaxNamedFrames;
    for (int i = named - 1; i >= 0; --i)
    {
        const ShadowFrame& frame = stack.frames[i];
        trace += frame.method ? ManagedFormatMethodName(frame.method) : EngineString(frame.name ? frame.name : "(coroutine)");
        trace += "\n";
    }
    return trace;
}
