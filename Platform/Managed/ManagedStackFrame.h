// Managed runtime: the shadow stack of script frames that stack traces are read from.
#pragma once

#include "Platform/Managed/ManagedTypes.h"

namespace ManagedShadowStack
{
// Frames past the limit are counted but not named.
constexpr int kMaxNamedFrames = 256;

struct Frame
{
    const ManagedMethod* method;
    const char* name;
    const char* file;
    int32_t line;
};

struct Stack
{
    Frame frames[kMaxNamedFrames];
    int depth;
};

// Constant-initialised, so the frames below are pushed inline without a thread-local guard:
// every script call pushes one.
extern constinit thread_local Stack t_Stack;

inline void Push(const ManagedMethod* method, const char* name, const char* file = nullptr, int32_t line = 0)
{
    Stack& stack = t_Stack;
    if (stack.depth < kMaxNamedFrames)
        stack.frames[stack.depth] = {method, name, file, line};
    ++stack.depth;
}
}

// Pushes a frame for the lifetime of the scope; invocations push one for every script
// method they run. Script code may push one by name for a direct call.
class ManagedStackFrame
{
public:
    explicit ManagedStackFrame(const ManagedMethod* method) { ManagedShadowStack::Push(method, nullptr); }
    // A frame that knows where its code is written; our script frames have no file.
    ManagedStackFrame(const ManagedMethod* method, const char* file, int32_t line)
    {
        ManagedShadowStack::Push(method, nullptr, file, line);
    }
    explicit ManagedStackFrame(const char* name) { ManagedShadowStack::Push(nullptr, name); }
    ~ManagedStackFrame() { --ManagedShadowStack::t_Stack.depth; }
    ManagedStackFrame(const ManagedStackFrame&) = delete;
    ManagedStackFrame& operator=(const ManagedStackFrame&) = delete;
};

// Two frames pushed and popped together: a call and the script method it runs straight away.
class ManagedStackFramePair
{
public:
    ManagedStackFramePair(const ManagedMethod* outer, const ManagedMethod* inner)
    {
        ManagedShadowStack::Stack& stack = ManagedShadowStack::t_Stack;
        const int depth = stack.depth;
        if (depth + 1 < ManagedShadowStack::kMaxNamedFrames)
        {
            stack.frames[depth] = {outer, nullptr, nullptr, 0};
            stack.frames[depth + 1] = {inner, nullptr, nullptr, 0};
            stack.depth = depth + 2;
            return;
        }
        ManagedShadowStack::Push(outer, nullptr);
        ManagedShadowStack::Push(inner, nullptr);
    }
    ~ManagedStackFramePair() { ManagedShadowStack::t_Stack.depth -= 2; }
    ManagedStackFramePair(const ManagedStackFramePair&) = delete;
    ManagedStackFramePair& operator=(const ManagedStackFramePair&) = delete;
};

// One frame pushed for a run of direct calls, each naming its own method: pushed once, it costs a
// store per call.
class ManagedStackFrameRun
{
public:
    ManagedStackFrameRun() : m_Slot(Push()) {}
    ~ManagedStackFrameRun() { --ManagedShadowStack::t_Stack.depth; }
    ManagedStackFrameRun(const ManagedStackFrameRun&) = delete;
    ManagedStackFrameRun& operator=(const ManagedStackFrameRun&) = delete;

    void SetMethod(const ManagedMethod* method)
    {
        if (m_Slot)
            m_Slot->method = method;
    }

private:
    static ManagedShadowStack::Frame* Push()
    {
        ManagedShadowStack::Stack& stack = ManagedShadowStack::t_Stack;
        ManagedShadowStack::Frame* slot = stack.depth < ManagedShadowStack::kMaxNamedFrames ? &stack.frames[stack.depth] : nullptr;
        ManagedShadowStack::Push(nullptr, nullptr);
        return slot;
    }
    ManagedShadowStack::Frame* m_Slot;
};

// One frame of the shadow stack: the method (null for a frame pushed by name), and the file and
// line of its code (null and 0 when unknown).
struct ManagedStackFrameRecord
{
    const ManagedMethod* method;
    const char* name;
    const char* file;
    int32_t line;
};
// The frames, innermost first, after skipping the innermost skip ones; at most capacity are
// written, and the result is how many there were to write.
int ManagedGetStackFrames(ManagedStackFrameRecord* frames, int capacity, int skip);

// One line per frame, innermost first: "Namespace.Class:Method (ParamType,ParamType)".
EngineString ManagedCaptureStackTrace();
int ManagedGetStackDepth();
EngineString ManagedFormatMethodName(const ManagedMethod* method);
