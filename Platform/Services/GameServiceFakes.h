// Recording stand-ins for the services the game's glue talks to. There is no such service on this
// platform, so every call is logged in order ("Kit.Call(args)") and answered as a test sets it.
// Answers that the real services give later on the main thread (a video advert's result, a
// sign-in's result) are queued and delivered by RunPendingAnswers, which stands for that later
// main-thread turn. Each service has its own file here; this one holds what they share. Main
// thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace GameServiceFakes
{
// Whether a stand-in answers inside the call or on the later main-thread turn.
enum class Timing
{
    Now,
    Later
};

// The calls so far, oldest first.
const std::vector<std::string>& Calls();
void Record(const std::string& call);
// Forgets the calls and the pending answers, and puts every service's answers back to their
// defaults (each service registers its own reset with AddResetHook).
void Reset();
void AddResetHook(void (*reset)());

// Queues an answer for the later main-thread turn.
void Post(std::function<void()> answer);
// Runs the answer now or queues it, as the timing says.
void Answer(Timing timing, std::function<void()> answer);

// Delivers every queued answer, in order; answers queued while delivering wait for the next call.
void RunPendingAnswers();
int PendingAnswerCount();
} // namespace GameServiceFakes
