// Test support of the networking library: network managers made and destroyed the way the
// engine does, the messages they send to scripts, and frames of their update until a condition
// holds or a deadline passes.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Network/NetworkManager.h"

// The image of the tests' script classes.
#define kNetworkTestImageName "NetworkTests.dll"

namespace NetworkTest
{
struct ScriptMessage
{
    std::string name;
    int argument;
};

// Every message sent to scripts while a recorder lives, from any manager.
class ScriptMessageRecorder
{
public:
    ScriptMessageRecorder()
    {
        Messages().clear();
        NetworkManager::SetScriptMessageObserver(&Record);
    }
    ~ScriptMessageRecorder() { NetworkManager::SetScriptMessageObserver(nullptr); }

    int Count(const char* name) const
    {
        int count = 0;
        for (const ScriptMessage& message : Messages())
            count += message.name == name ? 1 : 0;
        return count;
    }
    // The argument of the last message of that name, or -100.
    int Last(const char* name) const
    {
        for (auto it = Messages().rbegin(); it != Messages().rend(); ++it)
            if (it->name == name)
                return it->argument;
        return -100;
    }
    void Clear() { Messages().clear(); }

private:
    static std::vector<ScriptMessage>& Messages()
    {
        static std::vector<ScriptMessage> messages;
        return messages;
    }
    static void Record(const char* name, int argument, bool) { Messages().push_back(ScriptMessage{name, argument}); }
};

// A manager made as the engine makes one; destroyed with the holder.
class ManagerHolder
{
public:
    ManagerHolder() : manager(Object::Produce<NetworkManager>())
    {
        manager->Reset();
        manager->Awake(0);
    }
    ~ManagerHolder() { DeleteObject(manager); }
    NetworkManager* operator->() { return manager; }
    NetworkManager& operator*() { return *manager; }
    NetworkManager* manager;
};

// Runs every manager's update until done() holds, for at most timeoutMs.
template<typename Done>
bool UpdateUntil(std::initializer_list<NetworkManager*> managers, Done done, uint32_t timeoutMs = 5000)
{
    const uint64_t deadline = NetKit::GetTimeMS() + timeoutMs;
    for (;;)
    {
        for (NetworkManager* manager : managers)
            manager->NetworkUpdate();
        if (done())
            return true;
        if (NetKit::GetTimeMS() > deadline)
            return false;
        NetKit::Sleep(1);
    }
}

// Connects client to server on 127.0.0.1 and runs both until the handshake is done.
inline bool Join(NetworkManager& server, NetworkManager& client)
{
    if (client.ConnectToServer("127.0.0.1", server.GetPort(), nullptr) != kNetworkNoError)
        return false;
    return UpdateUntil({&server, &client}, [&] { return client.IsClient(); });
}
} // namespace NetworkTest
