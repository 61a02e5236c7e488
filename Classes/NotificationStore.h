// The engine's store of what the platform's notification service delivered: local notifications
// (copies), remote notification records, the device token and the registration error, and the
// platform calendars local notifications repeat by. Lives for the process. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "Platform/Shell/RemoteNotificationRecord.h"
#include "Platform/Shell/ShellValue.h"

void StoreLocalNotification(const ShellValue& notification);
int GetLocalNotificationCount();
// A copy of the index-th, or false past the end.
bool CopyLocalNotification(int index, ShellValue& notification);

void StoreRemoteNotification(const ShellValue& payload);
const std::vector<RemoteNotificationRecord>& GetRemoteNotificationRecords();

void StoreDeviceToken(const std::string& token);
const std::string& GetDeviceToken();
// Empty text is stored as "unknown error".
void StoreRemoteRegistrationError(const std::string& description);
const std::string& GetRemoteRegistrationError();

// Calendar index 0-10 (Gregorian, Buddhist, Chinese, Hebrew, Islamic, Islamic civil, Japanese,
// Republic of China, Persian, Indian, ISO 8601) to the platform's identifier and back; null and
// -1 for what is not in the table.
const char* CalendarIdentifierForIndex(int index);
int CalendarIndexForIdentifier(const std::string& identifier);

void ClearNotificationStoreForTests();
