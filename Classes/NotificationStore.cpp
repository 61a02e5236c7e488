/*
 * Keeps delivered notifications in process-wide lists that grow until they are cleared, and maps
 * calendar identifiers to table positions and back. Local notifications are stored as given, while
 * remote ones are parsed into records on the way in.
 */
#include "Classes/NotificationStore.h"

#include <map>

namespace
{
std::vector<ShellValue> g_LocalNotifications;
std::vector<RemoteNotificationRecord> g_RemoteNotifications;
std::string g_DeviceToken;
std::string g_RemoteRegistrationError;

// The position in the table is the public index ("hebrew" is 3), so inserting or reordering
// entries renumbers the calendars.
const char* const kCalendarIdentifiers[] = {"gregorian", "buddhist", "chinese",  "hebrew", "islamic", "islamic-civil",
                                            "japanese",  "roc",      "persian", "indian", "iso8601"};
constexpr int kCalendarCount = int(sizeof(kCalendarIdentifiers) / sizeof(kCalendarIdentifiers[0]));

// Built on the first call from the same table, so both directions of the mapping agree.
const std::map<std::string, int>& CalendarIndices()
{
    static const std::map<std::string, int> s_Indices = [] {
        std::map<std::string, int> indices;
        for (int i = 0; i < kCalendarCount; ++i)
            indices[kCalendarIdentifiers[i]] = i;
        return indices;
    }();
    return s_Indices;
}
} // namespace

void StoreLocalNotification(const ShellValue& notification)
{
    g_LocalNotifications.push_back(notification);
}

int GetLocalNotificationCount()
{
    return int(g_LocalNotifications.size());
}

// On false the caller's value is left untouched.
bool CopyLocalNotification(int index, ShellValue& notification)
{
    if (index < 0 || index >= GetLocalNotificationCount())
        return false;
    notification = g_LocalNotifications[size_t(index)];
    return true;
}

void StoreRemoteNotification(const ShellValue& payload)
{
    RemoteNotificationRecord record;
    ParseRemoteNotification(record, payload);
    g_RemoteNotifications.push_back(std::move(record));
}

const std::vector<RemoteNotificationRecord>& GetRemoteNotificationRecords()
{
    // A reference into the live vector: storing another notification may reallocate it and
    // invalidate references to its elements.
    return g_RemoteNotifications;
}

void StoreDeviceToken(const std::string& token)
{
    g_DeviceToken = token;
}

const std::string& GetDeviceToken()
{
    return g_DeviceToken;
}

void StoreRemoteRegistrationError(const std::string& description)
{
    // The substitute text keeps an empty string meaning that no error has been stored.
    g_RemoteRegistrationError = description.empty() ? "unknown error" : description;
}

const std::string& GetRemoteRegistrationError()
{
    return g_RemoteRegistrationError;
}

const char* CalendarIdentifierForIndex(int index)
{
    return index >= 0 && index < kCalendarCount ? kCalendarIdentifiers[index] : nullptr;
}

// The match is exact, including case: "iso8601" gives 10, "ISO8601" gives -1.
int CalendarIndexForIdentifier(const std::string& identifier)
{
    const auto found = CalendarIndices().find(identifier);
    return found == CalendarIndices().end() ? -1 : found->second;
}

void ClearNotificationStoreForTests()
{
    g_LocalNotifications.clear();
    g_RemoteNotifications.clear();
    g_DeviceToken.clear();
    g_RemoteRegistrationError.clear();
}
