// The fields the engine keeps of a remote notification's payload: the alert text, the action
// flag, the badge number and sound from its "aps" dictionary, and every other top-level key as
// user information.
#pragma once

#include <cstdint>
#include <string>

#include "Platform/Shell/ShellValue.h"

struct RemoteNotificationRecord
{
    std::string alertBody;
    int32_t hasAction = 1;
    int32_t badgeNumber = 0;
    std::string soundName;
    // Null until the first key other than "aps" is met, then a dictionary.
    ShellValue userInfo;
};

// Values of the wrong kind (an alert that is a number, a badge that is text) are ignored, as
// a payload from outside may hold anything.
void ParseRemoteNotification(RemoteNotificationRecord& record, const ShellValue& payload);
