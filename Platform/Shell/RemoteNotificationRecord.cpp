/*
 * Sorts a notification's payload into a record: "aps" goes through ParseAps and ParseAlert to the
 * typed fields, the rest into userInfo. Fields are written only when a usable value is found, so
 * whatever the record held before stays otherwise.
 */
#include "Platform/Shell/RemoteNotificationRecord.h"

#include <climits>

namespace
{
void ParseAlert(RemoteNotificationRecord& record, const ShellValue& alert)
{
    if (alert.IsDictionary())
    {
        const ShellValue* body = alert.Find("body");
        if (body && body->IsString())
            record.alertBody = body->GetText();
        // Without a numeric "show-view" the action flag is left alone, which for a fresh record
        // means 1.
        const ShellValue* showView = alert.Find("show-view");
        if (showView && showView->IsNumber())
            record.hasAction = showView->GetBool() ? 1 : 0;
    }
    else if (alert.IsString())
        record.alertBody = alert.GetText();
}

void ParseAps(RemoteNotificationRecord& record, const ShellValue& aps)
{
    if (!aps.IsDictionary())
        return;
    if (const ShellValue* alert = aps.Find("alert"))
        ParseAlert(record, *alert);
    const ShellValue* badge = aps.Find("badge");
    if (badge && badge->IsNumber())
    {
        const int64_t value = badge->GetInteger();
        // Clamped rather than cut, so an oversized badge keeps its sign: 3000000000 becomes
        // 2147483647.
        record.badgeNumber = value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
    }
    const ShellValue* sound = aps.Find("sound");
    if (sound && sound->IsString())
        record.soundName = sound->GetText();
}
} // namespace

void ParseRemoteNotification(RemoteNotificationRecord& record, const ShellValue& payload)
{
    for (size_t i = 0; i < payload.GetCount() && payload.IsDictionary(); ++i)
    {
        const ShellValue& key = payload.KeyAt(i);
        if (key.IsString() && key.GetText() == "aps")
        {
            ParseAps(record, payload.ValueAt(i));
            continue;
        }
        // Created on first need, so a payload with nothing but "aps" leaves userInfo as it was.
        if (!record.userInfo.IsDictionary())
            record.userInfo = ShellValue::Dictionary();
        record.userInfo.Set(key, payload.ValueAt(i));
    }
}
