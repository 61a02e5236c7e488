#include "Platform/Services/GameServiceFakes.h"

#include <utility>

namespace GameServiceFakes
{
namespace
{
struct State
{
    std::vector<std::string> calls;
    std::vector<std::function<void()>> pending;
};

State& Get()
{
    static State state;
    return state;
}

// Function-local so it exists even when another file's static initializer registers first; kept
// outside State so Reset does not drop the hooks.
std::vector<void (*)()>& ResetHooks()
{
    static std::vector<void (*)()> hooks;
    return hooks;
}
} // namespace

const std::vector<std::string>& Calls() { return Get().calls; }
void Record(const std::string& call) { Get().calls.push_back(call); }
void Reset()
{
    Get() = State();
    for (void (*reset)() : ResetHooks())
        reset();
}
void AddResetHook(void (*reset)())
{
    for (void (*known)() : ResetHooks())
        if (known == reset)
            return;
    ResetHooks().push_back(reset);
}

void Post(std::function<void()> answer) { Get().pending.push_back(std::move(answer)); }
void Answer(Timing timing, std::function<void()> answer)
{
    if (timing == Timing::Now)
        answer();
    else
        Post(std::move(answer));
}

void RunPendingAnswers()
{
    // Swapping first keeps a push from a running answer off the vector being walked.
    std::vector<std::function<void()>> answers;
    answers.swap(Get().pending);
    for (auto& answer : answers)
        answer();
}
int PendingAnswerCount() { return (int)Get().pending.size(); }
} // namespace GameServiceFakes
