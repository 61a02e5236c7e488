/*
 * Keeps one flat list of subscriptions; a post scans it by exact name, then calls the matches
 * before it returns. Observer pointers are compared as keys and never followed, so an observer
 * must be removed before what its callback captured goes away. No lock guards the list, so calls
 * on one center must not overlap across threads.
 */
#include "Platform/Shell/ShellNotifications.h"

#include <algorithm>

ShellNotificationCenter& ShellNotificationCenter::Default()
{
    static ShellNotificationCenter center;
    return center;
}

void ShellNotificationCenter::AddObserver(const void* observer, const std::string& name, Observer callback)
{
    // Duplicates are kept: subscribing twice to one name gives two calls per post.
    m_Entries.push_back(Entry{observer, name, std::move(callback)});
}

void ShellNotificationCenter::RemoveObserver(const void* observer)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& entry) { return entry.observer == observer; }),
                    m_Entries.end());
}

void ShellNotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& entry) { return entry.observer == observer && entry.name == name; }),
                    m_Entries.end());
}

void ShellNotificationCenter::Post(const std::string& name, const void* object, const ShellDictionary& userInfo)
{
    Post(name, object, userInfo, ShellValue());
}

void ShellNotificationCenter::Post(const std::string& name, const void* object, const ShellDictionary& userInfo,
                                   const ShellValue& payload)
{
    const ShellNotification notification{name, object, userInfo, payload};
    // A callback may subscribe or unsubscribe; it sees the list as it was when the post began.
    std::vector<Observer> callbacks;
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            callbacks.push_back(entry.callback);
    // An observer removed by an earlier callback of this post is still called, so what it captured
    // must live until the post ends.
    for (const Observer& callback : callbacks)
        callback(notification);
}

size_t ShellNotificationCenter::ObserverCount(const std::string& name) const
{
    return size_t(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.name == name; }));
}
