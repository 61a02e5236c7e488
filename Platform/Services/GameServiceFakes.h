// Recording stand-ins for the services the game's glue talks to. There is no such service on this
// platform, so every call is logged in order ("Kit.Call(args)") and answered as a test sets it.
// Answers that the real services give later on the main thread (a video advert's result, a
// sign-in's result) are queued and delivered by RunPendingAnswers, which stands for that later
// main-thread turn. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GameServiceFakes
{
// The calls so far, oldest first.
const std::vector<std::string>& Calls();
void Record(const std::string& call);
// Forgets the calls and the pending answers, and puts every answer back to its default.
void Reset();
// Each service's stand-in registers its own reset here (at static start), so Reset clears them all.
bool OnReset(void (*reset)());
// Queues an answer the service gives later on the main thread (see RunPendingAnswers).
void Later(std::function<void()> answer);

// Internet reachability (default true).
void SetInternetReachable(bool reachable);
bool IsInternetReachable();

// Game network: the signed-in state (default false) and what the next sign-in answers (default true).
void SetSignedIn(bool signedIn);
bool IsSignedIn();
void SetSignInSucceeds(bool succeeds);
// Starts a sign-in; its result is delivered by RunPendingAnswers (and sets the signed-in state).
void SignIn(std::function<void(bool)> done);
void ReportScore(int64_t score, const std::string& leaderboard);

// Rewarded video: what the next request answers (default true).
void SetVideoSucceeds(bool succeeds);
void RequestVideo(int network, std::function<void(bool)> done);

// Gameplay recording and its face camera.
void SetRecordingSupported(bool supported);
bool IsRecordingSupported();
void SetRecording(bool recording);
bool IsRecording();
void StartRecording(bool faceCamera);
void StopRecording();

// Local notifications: ids start at 1.
int ScheduleNotification(const std::string& title, const std::string& message, int seconds);
void CancelAllNotifications();
int ScheduledNotificationCount();

// Delivers every queued answer, in order; answers queued while delivering wait for the next call.
void RunPendingAnswers();
int PendingAnswerCount();
} // namespace GameServiceFakes
