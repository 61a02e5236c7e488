// ShellNotificationCenter: named notifications with a sender and a dictionary of user information,
// delivered at once, on the posting thread, to every observer of that name in subscription order.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Shell/ShellValue.h"

typedef std::map<std::string, std::string> ShellDictionary;

struct ShellNotification
{
    std::string name;
    const void* object;
    ShellDictionary userInfo;
    // Property-list objects the notification carries (a payload, a local notification).
    ShellValue payload;
};

class ShellNotificationCenter
{
public:
    typedef std::function<void(const ShellNotification&)> Observer;

    static ShellNotificationCenter& Default();

    // observer is the key RemoveObserver takes (the listener object).
    void AddObserver(const void* observer, const std::string& name, Observer callback);
    // Every subscription of the observer, or only those of one name.
    void RemoveObserver(const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);
    void Post(const std::string& name, const void* object, const ShellDictionary& userInfo = ShellDictionary());
    void Post(const std::string& name, const void* object, const ShellDictionary& userInfo, const ShellValue& payload);
    size_t ObserverCount(const std::string& name) const;

private:
    struct Entry
    {
        const void* observer;
        std::string name;
        Observer callback;
    };
    std::vector<Entry> m_Entries;
};
