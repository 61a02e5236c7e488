/*
 * Keeps scheduled notifications in a list and the spinner as a flag, and logs the calls that
 * change them. Creating only hands out an id; the caller must pass the result to Schedule for it
 * to be listed, and nothing here acts on the fire date.
 */
#include "Platform/Services/NativeNotifications.h"

#include <algorithm>

#include "Platform/Services/GameServiceFakes.h"

namespace NativeNotifications
{
namespace
{
using GameServiceFakes::Record;

struct State
{
    int lastId = 0;
    std::vector<Notification> scheduled;
    bool spinner = false;
};

void ResetState();

State& Get()
{
    static State state = (GameServiceFakes::AddResetHook(&ResetState), State());
    return state;
}

void ResetState() { Get() = State(); }
} // namespace

Notification CreateNotification(std::chrono::system_clock::time_point fireDate, const std::string& message, bool sound)
{
    // Incrementing first makes the first id 1, so 0 stays the id of a default Notification. A
    // reset restarts the ids, CancelAll does not.
    Notification notification{++Get().lastId, fireDate, message, sound};
    Record("Notification.Create(" + message + ", " + (sound ? "sound" : "silent") + ") = " + std::to_string(notification.id));
    return notification;
}

void Schedule(const Notification& notification)
{
    Record("Notification.Schedule(" + std::to_string(notification.id) + ")");
    Get().scheduled.push_back(notification);
}

void Cancel(int id)
{
    Record("Notification.Cancel(" + std::to_string(id) + ")");
    auto& all = Get().scheduled;
    // Removes every entry with this id, including one scheduled twice; an unknown id changes
    // nothing.
    all.erase(std::remove_if(all.begin(), all.end(), [id](const Notification& n) { return n.id == id; }), all.end());
}

void CancelAll()
{
    Record("Notification.CancelAll()");
    Get().scheduled.clear();
}

void ShowSpinner()
{
    Record("Spinner.Show()");
    // A flag, not a count: one hide undoes two shows.
    Get().spinner = true;
}

void HideSpinner()
{
    Record("Spinner.Hide()");
    Get().spinner = false;
}

const std::vector<Notification>& Scheduled() { return Get().scheduled; }
bool IsSpinnerShown() { return Get().spinner; }
} // namespace NativeNotifications
