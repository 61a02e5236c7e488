// MessageForwarder: per-class handler lookup and the merge of base-class handlers.
#include "Runtime/BaseClasses/MessageForwarder.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"

// Stores handlers and their expected parameter kinds in two parallel vectors indexed by message
// identifier, with one general handler as the fallback. Registration fills a class's own entries,
// then AddBaseMessages fills the gaps from its bases. HasHandler and CanHandle let the general
// handler count only for messages with kSendToScripts, while HandleMessage does not test that
// option, so callers decide on delivery first.
MessageForwarder::MessageForwarder() : m_GeneralHandler(nullptr), m_CanHandleGeneral(nullptr)
{
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessageHandlerFunction handler, int parameterType)
{
    if (messageID < 0)
        return;
    // Grows only, since resizing for a smaller identifier would cut off later entries. Identifier
    // 7 on empty vectors makes both 8 long, with 0-6 left as null and kind 0.
    if (m_Handlers.size() <= size_t(messageID))
    {
        m_Handlers.resize(size_t(messageID) + 1, nullptr);
        m_ParameterTypes.resize(size_t(messageID) + 1, 0);
    }
    m_Handlers[size_t(messageID)] = handler;
    m_ParameterTypes[size_t(messageID)] = parameterType;
}

void MessageForwarder::RegisterAllMessagesCallback(MessageHandlerFunction handler, CanHandleMessageFunction canHandle)
{
    m_GeneralHandler = handler;
    m_CanHandleGeneral = canHandle;
}

MessageHandlerFunction MessageForwarder::GetHandler(int messageID) const
{
    // Being past the end is normal: the vector reaches only as far as the highest identifier
    // registered or inherited.
    if (messageID < 0 || size_t(messageID) >= m_Handlers.size())
        return nullptr;
    return m_Handlers[size_t(messageID)];
}

int MessageForwarder::GetExpectedParameter(int messageID) const
{
    if (messageID < 0 || size_t(messageID) >= m_ParameterTypes.size())
        return 0;
    return m_ParameterTypes[size_t(messageID)];
}

bool MessageForwarder::HasHandler(const MessageIdentifier& message) const
{
    if (GetHandler(message.messageID) != nullptr)
        return true;
    return m_GeneralHandler != nullptr && message.HasOption(MessageIdentifier::kSendToScripts);
}

void MessageForwarder::HandleMessage(Object* receiver, int messageID, MessageData& data) const
{
    MessageHandlerFunction handler = GetHandler(messageID);
    if (handler == nullptr)
        handler = m_GeneralHandler;
    if (handler != nullptr)
        handler(receiver, messageID, data);
}

bool MessageForwarder::CanHandle(Object* receiver, const MessageIdentifier& message) const
{
    if (GetHandler(message.messageID) != nullptr)
        return true;
    if (m_GeneralHandler == nullptr || !message.HasOption(MessageIdentifier::kSendToScripts))
        return false;
    if (m_CanHandleGeneral == nullptr)
        return true;
    // The question is asked before there is a payload, so the callback gets an empty record and
    // has to answer from the receiver and the identifier.
    MessageData none;
    return m_CanHandleGeneral(receiver, message.messageID, none);
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    if (base.m_Handlers.size() > m_Handlers.size())
    {
        m_Handlers.resize(base.m_Handlers.size(), nullptr);
        m_ParameterTypes.resize(base.m_Handlers.size(), 0);
    }
    for (size_t i = 0; i < base.m_Handlers.size(); ++i)
    {
        // Handler and kind are copied together, because the kind describes that handler.
        if (m_Handlers[i] == nullptr && base.m_Handlers[i] != nullptr)
        {
            m_Handlers[i] = base.m_Handlers[i];
            m_ParameterTypes[i] = base.m_ParameterTypes[i];
        }
    }
    // The two pointers move as a pair, so a class with its own general handler never gets a base's
    // test for it.
    if (m_GeneralHandler == nullptr)
    {
        m_GeneralHandler = base.m_GeneralHandler;
        m_CanHandleGeneral = base.m_CanHandleGeneral;
    }
}
