// PluginMessageQueue: messages that native plug-ins send to game scripts from any thread, queued
// under a mutex and delivered on the main thread once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Threads/Mutex.h"

class GameObject;

// A heap copy of a text with a terminating zero; data is null when empty.
struct PluginMessageText
{
    int32_t length = 0;
    char* data = nullptr;

    PluginMessageText() = default;
    explicit PluginMessageText(const char* text);
    PluginMessageText(const PluginMessageText& other);
    PluginMessageText& operator=(const PluginMessageText& other);
    // Moves keep the heap copy, so texts stay put while the queue grows.
    PluginMessageText(PluginMessageText&& other) noexcept : length(other.length), data(other.data)
    {
        other.length = 0;
        other.data = nullptr;
    }
    PluginMessageText& operator=(PluginMessageText&& other) noexcept;
    ~PluginMessageText();
    const char* c_str() const { return data ? data : ""; }
};

enum PluginMessageValueKind
{
    kPluginValueNone = 1,
    kPluginValueInt = 2,
    kPluginValueFloat = 3,
    kPluginValueString = 4,
    kPluginValueArray = 5,
};

struct PluginMessageValue
{
    int32_t kind = kPluginValueNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    PluginMessageText text;
    // Elements may be arrays again.
    std::vector<PluginMessageValue> array;
};

struct PluginMessage
{
    PluginMessageText objectName;
    PluginMessageText methodName;
    PluginMessageValue argument;
};

// What delivery needs of the scripting bridge: making script values and sending a message.
// Script values are opaque here.
typedef void* PluginScriptValue;
struct PluginMessageScripting
{
    PluginScriptValue (*newInt32)(int32_t value);
    PluginScriptValue (*newSingle)(float value);
    PluginScriptValue (*newString)(const char* utf8, int32_t length);
    // An array of element class "Object".
    PluginScriptValue (*newObjectArray)(int32_t count);
    void (*setArrayElement)(PluginScriptValue array, int32_t index, PluginScriptValue element);
    // Calls the method as a message on the game object's scripts; true when one received it.
    // The bridge reaches only what it calls as a message: public script methods taking no
    // argument or one text, never an engine-internal method.
    bool (*sendMessageToGameObject)(GameObject& gameObject, const char* methodName, PluginScriptValue argument);
};
// The bridge installs its functions; null removes them (delivery then finds no receiver).
void SetPluginMessageScripting(const PluginMessageScripting* scripting);

class PluginMessageQueue
{
public:
    // Appends copies of the records under the mutex.
    void Append(int count, const PluginMessage* records);
    // Delivers every queued message, also those sent while delivering, then empties the queue.
    void DeliverAll();

    int GetCountForTests();

private:
    Mutex m_Mutex;
    std::vector<PluginMessage> m_Messages;
};

// Created on first use; lives until the process ends.
PluginMessageQueue& GetPluginMessageQueue();

// Converts a queued value to a script value; arrays deeper than 10 levels deliver null below.
PluginScriptValue ConvertPluginMessageValue(const PluginMessageValue& value);

// The entry point native plug-ins call, from any thread.
extern "C" void SendMessage(const char* objectName, const char* methodName, const char* message);
