// MessageForwarder: one class's message handlers, by message identifier, with its general handler.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"

struct MessageIdentifier;

typedef void (*MessageHandlerFunction)(Object* receiver, int messageID, MessageData& data);
typedef bool (*CanHandleMessageFunction)(Object* receiver, int messageID, MessageData& data);

class MessageForwarder
{
public:
    MessageForwarder();

    // Grows both vectors to messageID + 1 when shorter and stores the handler and the kind it expects
    // (0 accepts any kind).
    void RegisterMessageCallback(int messageID, MessageHandlerFunction handler, int parameterType);
    void RegisterAllMessagesCallback(MessageHandlerFunction handler, CanHandleMessageFunction canHandle);

    // A specific handler, or the general one for messages that scripts may receive.
    bool HasHandler(const MessageIdentifier& message) const;
    void HandleMessage(Object* receiver, int messageID, MessageData& data) const;
    // Whether the receiver will really act on the message (script components look for the method).
    bool CanHandle(Object* receiver, const MessageIdentifier& message) const;

    // Takes the base's handlers where this class has none, and its general handler when this class
    // has none; called from the nearest base outwards, so nearer bases win.
    void AddBaseMessages(const MessageForwarder& base);

    MessageHandlerFunction GetHandler(int messageID) const;
    // The kind the specific handler expects; 0 when there is none.
    int GetExpectedParameter(int messageID) const;
    int GetHandlerSlotCount() const { return int(m_Handlers.size()); }
    MessageHandlerFunction GetGeneralHandler() const { return m_GeneralHandler; }

private:
    std::vector<MessageHandlerFunction, STLAllocator<MessageHandlerFunction, MemoryLabel::Permanent>> m_Handlers;
    std::vector<int32_t, STLAllocator<int32_t, MemoryLabel::Permanent>> m_ParameterTypes;
    MessageHandlerFunction m_GeneralHandler;
    CanHandleMessageFunction m_CanHandleGeneral;
};

typedef std::vector<MessageForwarder, STLAllocator<MessageForwarder, MemoryLabel::Permanent>> MessageForwarders;
