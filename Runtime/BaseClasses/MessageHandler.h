// MessageHandler: the process-wide message table: dense identifiers, per-class forwarders and the
// class-by-message bit matrix that turns dispatch into one bit test per receiver.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "Runtime/BaseClasses/MessageForwarder.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// One message's slice of the table: its bits and, per class, the function that handles it.
struct MessageDispatchRow
{
    // The message's bits from class 0 on: every row of the matrix starts on a word of its own.
    const uint32_t* bits = nullptr;
    const MessageHandlerFunction* handlers = nullptr;
    uint32_t classCount = 0; // 0 for a message outside the table: nothing is delivered
    int messageID = -1;

    bool Handles(uint32_t classID) const
    {
        return classID < classCount && ((bits[classID >> 5] >> (classID & 31)) & 1);
    }

    // Entries in list order. The list is read again for every entry, so a handler may add or
    // remove components during the pass.
    template<class Array, class Entry, class ClassID, class Pointer>
    void SendToComponents(Array& components, ClassID Entry::*classIDField, Pointer Entry::*componentField,
                          MessageData& data) const
    {
        for (uint64_t i = 0; i < uint64_t(components.size()); ++i)
        {
            const Entry& entry = components.data()[i];
            const uint32_t classID = uint32_t(entry.*classIDField);
            if (Handles(classID))
                handlers[classID](entry.*componentField, messageID, data);
        }
    }
};

class MessageHandler
{
public:
    MessageHandler();

    // Gives each distinct name of the registered records (option 2 aside) its identifier in byte
    // order of the names, and writes it back into the records.
    void InitializeMessageIdentifiers();
    void InitializeMessageIdentifiers(const RegisteredMessageList& records);

    // Takes the merged forwarders and builds the bit matrix.
    void Initialize(const MessageForwarders& forwarders);

    bool HasMessageCallback(int classID, int messageID) const
    {
        if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageID) >= uint32_t(m_MessageCount))
            return false;
        return (m_SupportedMessages[SupportedWord(classID, messageID)] >> (classID & 31)) & 1;
    }
    // Calls the class's handler; the caller has tested the bit.
    void HandleMessage(Object* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Dispatch[uint64_t(messageID) * uint64_t(m_ClassCount) + uint64_t(classID)](receiver, messageID, data);
    }
    // The message's row of the bit matrix and of the dispatch table. The table does not change after
    // start-up and muting only flips bits, so a row stays valid across the handlers it calls.
    MessageDispatchRow GetDispatchRow(const MessageIdentifier& message) const
    {
        const int messageID = message.messageID;
        if (uint32_t(messageID) >= uint32_t(m_MessageCount))
            return MessageDispatchRow();
        return MessageDispatchRow{m_SupportedMessages.data() + uint64_t(messageID) * m_RowWords,
                                  m_Dispatch.data() + uint64_t(messageID) * uint64_t(m_ClassCount),
                                  uint32_t(m_ClassCount), messageID};
    }
    // The bit, and the class's answer whether this receiver will act on the message.
    bool CanHandleMessage(Object* receiver, int classID, int messageID) const;
    // Sets or clears one bit; the physics modules mute "OnTransformChanged" around their own writes.
    void SetMessageEnabled(int classID, int messageID, bool enabled);

    // Delivers to one object by its own class, whether or not it is a component.
    void SendToObject(Object* receiver, const MessageIdentifier& message, MessageData& data) const;

    // Delivers to the entries of a component list in order. The count is read again after every
    // delivery, so a handler may add or remove components during the pass.
    template<class Array, class Entry, class ClassID, class Pointer>
    void SendToComponents(Array& components, ClassID Entry::*classIDField, Pointer Entry::*componentField,
                          const MessageIdentifier& message, MessageData& data) const
    {
        GetDispatchRow(message).SendToComponents(components, classIDField, componentField, data);
    }

    template<class Array, class Entry, class ClassID, class Pointer>
    bool WillComponentsHandle(const Array& components, ClassID Entry::*classIDField, Pointer Entry::*componentField,
                              const MessageIdentifier& message) const
    {
        for (uint64_t i = 0; i < uint64_t(components.size()); ++i)
        {
            const Entry& entry = components[i];
            if (CanHandleMessage(entry.*componentField, int(entry.*classIDField), message.messageID))
                return true;
        }
        return false;
    }

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }
    const char* GetMessageName(int messageID) const { return m_MessageIDs[uint64_t(messageID)].messageName; }
    int GetMessageParameterType(int messageID) const { return m_MessageIDs[uint64_t(messageID)].parameterType; }
    const MessageIdentifier& GetMessageIdentifier(int messageID) const { return m_MessageIDs[uint64_t(messageID)]; }
    // -1 for a name without identifier.
    int MessageNameToIndex(const char* name) const;
    const MessageForwarder* GetForwarder(int classID) const;

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
    };
    typedef std::map<const char*, MessageIdentifier, NameLess,
                     STLAllocator<std::pair<const char* const, MessageIdentifier>, MemoryLabel::Permanent>>
        MessageRecordMap;
    typedef std::map<const char*, int, NameLess, STLAllocator<std::pair<const char* const, int>, MemoryLabel::Permanent>>
        MessageNameMap;

    static void BuildMessageMap(const RegisteredMessageList& records, MessageRecordMap& map);
    // The word of the bit matrix that holds (class, message).
    uint64_t SupportedWord(int classID, int messageID) const
    {
        return uint64_t(messageID) * m_RowWords + (uint32_t(classID) >> 5);
    }

    MemoryLabel m_Label;
    dynamic_array<uint32_t> m_SupportedMessages;
    // The function HandleMessage calls for each (message, class), same indexing as the bits:
    // the class's own or inherited handler, else its general handler, else one that does nothing
    // (a bit set by muting where the class has no handler).
    dynamic_array<MessageHandlerFunction> m_Dispatch;
    uint32_t m_BitCount;
    // Words of one message's row: the row of every message starts on a word.
    uint32_t m_RowWords;
    MessageForwarders m_Forwarder;
    int m_ClassCount;
    int m_MessageCount;
    dynamic_array<MessageIdentifier> m_MessageIDs;
    MessageNameMap m_MessageNameToIndex;
};

// Engine start without graphics, after class registration: the empty table and the
// identifiers. Engine start with graphics, after every class's callbacks: the table itself.
void CreateMessageHandler();
void InitializeMessageHandlerClasses();
// Frees the table and the registration list (the clean-up of GameObject).
void CleanupMessageHandler();
// Inline: every dispatch reads it.
extern MessageHandler* g_MessageHandlerInstance;
inline MessageHandler& GetMessageHandler()
{
    return *g_MessageHandlerInstance;
}
inline bool HasMessageHandler()
{
    return g_MessageHandlerInstance != nullptr;
}

// Class registrations of handlers; GameObject::RegisterMessageHandler and
// GameObject::RegisterAllMessagesHandler forward here. A record without identifier is ignored.
void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterType);
void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle);
// The largest class identifier derived from Component, computed on first use.
int GetMaxComponentClassID();
// The registrations collected so far (empty again once the table is built).
const MessageForwarders& GetRegistrationMessageForwarders();
