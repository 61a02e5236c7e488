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
    bool internet = true;
    bool signedIn = false;
    bool signInSucceeds = true;
    bool videoSucceeds = true;
    bool recordingSupported = true;
    bool recording = false;
    int nextNotification = 1;
    int scheduled = 0;
};

State& Get()
{
    static State state;
    return state;
}

std::vector<void (*)()>& Resets()
{
    static std::vector<void (*)()> resets;
    return resets;
}
} // namespace

const std::vector<std::string>& Calls() { return Get().calls; }
void Record(const std::string& call) { Get().calls.push_back(call); }
void Reset()
{
    Get() = State();
    for (void (*reset)() : Resets())
        reset();
}
bool OnReset(void (*reset)())
{
    Resets().push_back(reset);
    return true;
}
void Later(std::function<void()> answer) { Get().pending.push_back(std::move(answer)); }

void SetInternetReachable(bool reachable) { Get().internet = reachable; }
bool IsInternetReachable() { return Get().internet; }

void SetSignedIn(bool signedIn) { Get().signedIn = signedIn; }
bool IsSignedIn() { return Get().signedIn; }
void SetSignInSucceeds(bool succeeds) { Get().signInSucceeds = succeeds; }
void SignIn(std::function<void(bool)> done)
{
    Record("GameNetwork.SignIn()");
    const bool succeeds = Get().signInSucceeds;
    Get().pending.push_back([succeeds, done = std::move(done)] {
        Get().signedIn = succeeds;
        if (done)
            done(succeeds);
    });
}
void ReportScore(int64_t score, const std::string& leaderboard)
{
    Record("GameNetwork.ReportScore(" + std::to_string(score) + ", " + leaderboard + ")");
}

void SetVideoSucceeds(bool succeeds) { Get().videoSucceeds = succeeds; }
void RequestVideo(int network, std::function<void(bool)> done)
{
    Record("Video.Request(" + std::to_string(network) + ")");
    const bool succeeds = Get().videoSucceeds;
    Get().pending.push_back([succeeds, done = std::move(done)] {
        if (done)
            done(succeeds);
    });
}

void SetRecordingSupported(bool supported) { Get().recordingSupported = supported; }
bool IsRecordingSupported() { return Get().recordingSupported; }
void SetRecording(bool recording) { Get().recording = recording; }
bool IsRecording() { return Get().recording; }
void StartRecording(bool faceCamera)
{
    Record(std::string("Recording.Start(") + (faceCamera ? "true" : "false") + ")");
    Get().recording = true;
}
void StopRecording()
{
    Record("Recording.Stop()");
    Get().recording = false;
}

int ScheduleNotification(const std::string& title, const std::string& message, int seconds)
{
    Record("Notification.Schedule(" + title + ", " + message + ", " + std::to_string(seconds) + ")");
    ++Get().scheduled;
    return Get().nextNotification++;
}
void CancelAllNotifications()
{
    Record("Notification.CancelAll()");
    Get().scheduled = 0;
}
int ScheduledNotificationCount() { return Get().scheduled; }

void RunPendingAnswers()
{
    std::vector<std::function<void()>> answers;
    answers.swap(Get().pending);
    for (auto& answer : answers)
        answer();
}
int PendingAnswerCount() { return (int)Get().pending.size(); }
} // namespace GameServiceFakes
