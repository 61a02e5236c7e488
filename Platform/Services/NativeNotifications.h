// Stand-in for the notification controller and the busy spinner of the native-features plug-in:
// a created notification gets a fresh id; scheduled ones are kept until cancelled.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace NativeNotifications
{
struct Notification
{
    int id = 0;
    std::chrono::system_clock::time_point fireDate;
    std::string message;
    bool sound = false;
};

Notification CreateNotification(std::chrono::system_clock::time_point fireDate, const std::string& message, bool sound);
void Schedule(const Notification& notification);
void Cancel(int id);
void CancelAll();
void ShowSpinner();
void HideSpinner();

// What the platform holds now.
const std::vector<Notification>& Scheduled();
bool IsSpinnerShown();
} // namespace NativeNotifications
