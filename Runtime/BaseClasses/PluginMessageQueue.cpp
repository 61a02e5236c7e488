// PluginMessageQueue: owned texts, the queue under its mutex, delivery and value conversion.
#include "Runtime/BaseClasses/PluginMessageQueue.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PathLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Returns a heap copy that the caller must release with delete[], or null for an empty text, which
// needs no allocation.
char* CopyText(const char* text, int32_t length)
{
    if (length == 0)
        return nullptr;
    char* copy = new char[size_t(length) + 1];
    memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    return copy;
}

// A copy of the bridge's function table, valid only while g_HasScripting is set.
PluginMessageScripting g_Scripting;
bool g_HasScripting;
int g_ConversionDepth;

// Message names from native code may come from the network: only a plain method name can name a
// receiver, so nothing qualified or decorated reaches the bridge.
bool IsPlainMethodName(const char* name)
{
    // Rejects null and "" as well, since the first character must be a letter or underscore:
    // "_run1" passes, "1run" and "A.B" do not.
    if (name == nullptr || !((*name >= 'A' && *name <= 'Z') || (*name >= 'a' && *name <= 'z') || *name == '_'))
        return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '_'))
            return false;
    return true;
}
} // namespace

PluginMessageText::PluginMessageText(const char* text)
{
    length = text ? int32_t(strlen(text)) : 0;
    data = CopyText(text, length);
}

// Copies the characters, so each text owns its own buffer and the two can be destroyed
// independently.
PluginMessageText::PluginMessageText(const PluginMessageText& other)
    : length(other.length), data(CopyText(other.data, other.length))
{
}

PluginMessageText& PluginMessageText::operator=(const PluginMessageText& other)
{
    if (this != &other)
    {
        // The copy is made before the old buffer is released, so a failed allocation leaves this
        // text unchanged.
        char* copy = CopyText(other.data, other.length);
        delete[] data;
        data = copy;
        length = other.length;
    }
    return *this;
}

PluginMessageText& PluginMessageText::operator=(PluginMessageText&& other) noexcept
{
    if (this != &other)
    {
        delete[] data;
        data = other.data;
        length = other.length;
        // The source gives up the buffer, otherwise both destructors would free it.
        other.data = nullptr;
        other.length = 0;
    }
    return *this;
}

PluginMessageText::~PluginMessageText()
{
    delete[] data;
}

// Copies the table, so the caller's struct need not outlive the call. Null only clears the flag
// that guards its use.
void SetPluginMessageScripting(const PluginMessageScripting* scripting)
{
    g_HasScripting = scripting != nullptr;
    if (scripting)
        g_Scripting = *scripting;
}

PluginMessageQueue& GetPluginMessageQueue()
{
    // Never destroyed: plug-in threads may still send while the process ends.
    static PluginMessageQueue* queue = new PluginMessageQueue;
    return *queue;
}

// Takes the lock once for the whole batch, so records sent together stay together and in order.
// The records are copied.
void PluginMessageQueue::Append(int count, const PluginMessage* records)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < count; ++i)
        m_Messages.push_back(records[i]);
}

int PluginMessageQueue::GetCountForTests()
{
    Mutex::AutoLock lock(m_Mutex);
    return int(m_Messages.size());
}

// Builds the script value for a message argument and calls itself for array elements. Null stands
// for an unknown kind, a missing bridge or too deep a nesting.
PluginScriptValue ConvertPluginMessageValue(const PluginMessageValue& value)
{
    struct DepthScope
    {
        DepthScope() { ++g_ConversionDepth; }
        ~DepthScope() { --g_ConversionDepth; }
    } depth;
    // The outermost value has depth 1, so ten levels are converted and anything on the eleventh
    // becomes null.
    if (g_ConversionDepth > 10 || !g_HasScripting)
        return nullptr;
    switch (value.kind)
    {
        case kPluginValueInt:
            return g_Scripting.newInt32(value.intValue);
        case kPluginValueFloat:
            return g_Scripting.newSingle(value.floatValue);
        case kPluginValueString:
            return g_Scripting.newString(value.text.c_str(), value.text.length);
        case kPluginValueArray:
        {
            const int32_t count = int32_t(value.array.size());
            PluginScriptValue array = g_Scripting.newObjectArray(count);
            // The array is tested as well, so a failed creation skips the elements and returns
            // null.
            for (int32_t i = 0; i < count && array; ++i)
                g_Scripting.setArrayElement(array, i, ConvertPluginMessageValue(value.array[size_t(i)]));
            return array;
        }
        default:
            return nullptr;
    }
}

// Looks up each target by path at delivery time, converts the argument and calls the method
// through the bridge. A message that finds no object or no receiver is logged and dropped, and the
// rest still go out.
void PluginMessageQueue::DeliverAll()
{
    // Held while scripts run; a script that sends re-enters it and is delivered in this pass.
    Mutex::AutoLock lock(m_Mutex);
    // Goes by index and reads the size again on each round, so messages appended by a running
    // script are reached and growth of the list does no harm.
    for (size_t i = 0; i < m_Messages.size(); ++i)
    {
        // Texts are heap copies, so their pointers survive the list growing during the call.
        const char* objectName = m_Messages[i].objectName.c_str();
        const char* methodName = m_Messages[i].methodName.c_str();
        Transform* transform = FindGameObjectByPath(objectName);
        GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        PluginScriptValue argument = ConvertPluginMessageValue(m_Messages[i].argument);
        // The order matters: the bridge is called only if it is installed and the name is plain.
        // Otherwise the message counts as not received.
        const bool received = g_HasScripting && IsPlainMethodName(methodName) &&
                              g_Scripting.sendMessageToGameObject(*gameObject, methodName, argument);
        if (!received)
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
    }
    // Emptied only after the loop, so indexes and the text pointers taken above stay valid during
    // delivery.
    while (!m_Messages.empty())
        m_Messages.pop_back();
}

// Entry point for native plug-ins. It copies the three texts and queues them, so the caller may
// release its strings on return; the script call happens later in DeliverAll.
extern "C" void SendMessage(const char* objectName, const char* methodName, const char* message)
{
    PluginMessage record;
    record.objectName = PluginMessageText(objectName);
    record.methodName = PluginMessageText(methodName);
    // The kind selects the text during conversion; the two numbers below are not read for a
    // string.
    record.argument.kind = kPluginValueString;
    record.argument.intValue = -1;
    record.argument.floatValue = -1.0f;
    record.argument.text = PluginMessageText(message);
    GetPluginMessageQueue().Append(1, &record);
}
