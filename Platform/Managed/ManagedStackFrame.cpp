// Managed runtime: the per-thread shadow stack of script frames.
#include "Platform/Managed/ManagedStackFrame.h"

#include "Platform/Managed/ManagedMetadata.h"

using namespace ManagedShadowStack;

constinit thread_local Stack ManagedShadowStack::t_Stack{};

// Returns how many frames remain after the skip, even when that exceeds capacity, so a caller can
// detect a cut-off result. At depth 5 with skip 1 and capacity 2, slots 3 and 2 are written and
// the result is 4.
int ManagedGetStackFrames(ManagedStackFrameRecord* frames, int capacity, int skip)
{
    Stack& stack = t_Stack;
    // Depth goes on counting past the last slot, so it must be clamped before it is used as an
    // index: at depth 300 the walk starts at slot 255.
    const int named = stack.depth < kMaxNamedFrames ? stack.depth : kMaxNamedFrames;
    int count = 0;
    for (int i = named - 1 - (skip > 0 ? skip : 0); i >= 0; --i, ++count)
        if (count < capacity)
        {
            const Frame& frame = stack.frames[i];
            frames[count] = {frame.method, frame.name, frame.file, frame.line};
        }
    return count;
}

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
    Stack& stack = t_Stack;
    EngineString trace;
    int named = stack.depth < kMaxNamedFrames ? stack.depth : kMaxNamedFrames;
    for (int i = named - 1; i >= 0; --i)
    {
        const Frame& frame = stack.frames[i];
        // A frame that has neither method nor name, such as a ManagedStackFrameRun before
        // SetMethod, is printed as "(coroutine)".
        trace += frame.method ? ManagedFormatMethodName(frame.method) : EngineString(frame.name ? frame.name : "(coroutine)");
        trace += "\n";
    }
    return trace;
}
