// MessageHandler: building the message table at engine start, and the registration of handlers.
#include "Runtime/BaseClasses/MessageHandler.h"

#include <string>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

// Builds the table that turns a message and a class into a function call. CreateMessageHandler
// numbers the message records and opens the registration list; classes then register handlers into
// per-class forwarders; InitializeMessageHandlerClasses merges in the base-class handlers and
// passes the result to Initialize, which flattens it into a bit matrix and a function table. The
// order matters: a handler registered for a record that has no identifier yet is dropped, and one
// registered after the build does not reach the finished table.
MessageHandler* g_MessageHandlerInstance = nullptr;

namespace
{
MessageForwarders* s_RegistrationForwarders = nullptr;
// Cache of GetMaxComponentClassID; -1 means not computed yet.
int s_MaxComponentClassID = -1;

enum { kComponentClassID = 2 };

void IgnoreMessage(Object*, int, MessageData&) {}

bool SameScriptParameter(const char* a, const char* b)
{
    // strcmp must not be given null, so a missing name equals only another missing name.
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

// Grows the registration list so that classID and every component class have a forwarder.
MessageForwarder* RegistrationForwarderFor(int classID)
{
    if (s_RegistrationForwarders == nullptr)
    {
        ErrorString("A message handler is registered before the message handler exists");
        return nullptr;
    }
    if (classID < 0)
        return nullptr;
    int needed = GetMaxComponentClassID();
    if (classID > needed)
        needed = classID;
    // Growing may move the forwarders, so the pointer returned here is good only until the next
    // call that grows the list.
    if (s_RegistrationForwarders->size() < size_t(needed) + 1)
        s_RegistrationForwarders->resize(size_t(needed) + 1);
    return &(*s_RegistrationForwarders)[size_t(classID)];
}
}

MessageHandler::MessageHandler()
    : m_Label(MemoryLabel::Permanent), m_SupportedMessages(m_Label), m_Dispatch(m_Label), m_BitCount(0), m_RowWords(0),
      m_ClassCount(0), m_MessageCount(0), m_MessageIDs(MemoryLabel::Permanent)
{
}

void MessageHandler::BuildMessageMap(const RegisteredMessageList& records, MessageRecordMap& map)
{
    for (MessageIdentifier* record : records)
    {
        if (record->HasOption(MessageIdentifier::kExcludeFromMessageTable))
            continue;
        // insert keeps an existing entry, so the first record of a name defines the message. Later
        // ones are only compared with it, and a difference is reported without stopping the build.
        auto inserted = map.insert(std::make_pair(record->messageName, *record));
        if (inserted.second)
            continue;
        const MessageIdentifier& entered = inserted.first->second;
        std::string name(record->messageName);
        std::string conflict = "There are conflicting definitions of the message: " + name +
                               ". The parameter of one message has to be the same across all definitions of that "
                               "message.";
        if (entered.parameterType != record->parameterType)
            ErrorString(conflict);
        if (!SameScriptParameter(entered.scriptParameterName, record->scriptParameterName))
            ErrorString(conflict);
        if (entered.options != record->options)
            ErrorString("There are conflicting options of the message: " + name);
    }
}

void MessageHandler::InitializeMessageIdentifiers()
{
    InitializeMessageIdentifiers(GetRegisteredMessageList());
}

void MessageHandler::InitializeMessageIdentifiers(const RegisteredMessageList& records)
{
    MessageRecordMap map;
    BuildMessageMap(records, map);

    m_MessageIDs.clear();
    m_MessageIDs.reserve(map.size());
    m_MessageNameToIndex.clear();
    // The map is sorted by strcmp, so the numbers depend on the set of names and not on
    // registration order: "OnEnable", "Awake" and "OnDisable" become 2, 0 and 1.
    int index = 0;
    for (auto& entry : map)
    {
        MessageIdentifier copy = entry.second;
        copy.messageID = index;
        m_MessageIDs.push_back(copy);
        m_MessageNameToIndex.insert(std::make_pair(copy.messageName, index));
        ++index;
    }
    m_MessageCount = index;

    // Goes over the records, not the map, so that every duplicate of a name receives the same
    // identifier. Excluded records keep the value they had.
    for (MessageIdentifier* record : records)
    {
        if (record->HasOption(MessageIdentifier::kExcludeFromMessageTable))
            continue;
        record->messageID = MessageNameToIndex(record->messageName);
    }
}

int MessageHandler::MessageNameToIndex(const char* name) const
{
    auto found = m_MessageNameToIndex.find(name);
    return found == m_MessageNameToIndex.end() ? -1 : found->second;
}

const MessageForwarder* MessageHandler::GetForwarder(int classID) const
{
    // The unsigned comparison also rejects negative identifiers, as -1 becomes 4294967295.
    if (uint32_t(classID) >= uint32_t(m_ClassCount))
        return nullptr;
    return &m_Forwarder[size_t(classID)];
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    // A copy, which lets the caller empty its own list afterwards.
    m_Forwarder = forwarders;
    m_ClassCount = int(m_Forwarder.size());
    m_MessageCount = int(m_MessageIDs.size());

    m_BitCount = uint32_t(m_ClassCount) * uint32_t(m_MessageCount);
    // Rounds up to whole words: 40 classes give (40 + 31) / 32 = 2 words per message. Class 37 is
    // then bit 5 of word 1 in each row.
    m_RowWords = (uint32_t(m_ClassCount) + 31) / 32;
    m_SupportedMessages.clear();
    // The bits have to start at zero, because the loop below only sets them.
    m_SupportedMessages.resize_initialized(uint64_t(m_RowWords) * uint64_t(m_MessageCount), 0u);
    m_Dispatch.clear();
    m_Dispatch.resize_initialized(m_BitCount, &IgnoreMessage);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarder[size_t(classID)];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& message = m_MessageIDs[uint64_t(messageID)];
            // Filled whether or not the bit is set: muting can enable it later.
            MessageHandlerFunction resolved = forwarder.GetHandler(messageID);
            if (resolved == nullptr)
                resolved = forwarder.GetGeneralHandler();
            // Rows are messages and columns are classes, as HandleMessage expects: with 300
            // classes, class 10 and message 4 share entry 10 + 4 * 300 = 1210.
            m_Dispatch[uint64_t(classID) + uint64_t(messageID) * uint64_t(m_ClassCount)] =
                resolved != nullptr ? resolved : &IgnoreMessage;
            if (!forwarder.HasHandler(message))
                continue;
            int expected = forwarder.GetExpectedParameter(messageID);
            // Kind 0 accepts anything, and it is also what a class with only a general handler
            // yields. On a mismatch the bit stays clear, so the message is not delivered even
            // though its dispatch entry is filled.
            if (expected != 0 && expected != message.parameterType)
            {
                ErrorString(FormatString("The message: %s in the class with classID: %d uses a parameter type that is "
                                         "different from the message's parameter type: %d != %d.",
                                         message.messageName, classID, expected, message.parameterType));
                continue;
            }
            m_SupportedMessages[SupportedWord(classID, messageID)] |= 1u << (classID & 31);
        }
    }
}

bool MessageHandler::CanHandleMessage(Object* receiver, int classID, int messageID) const
{
    // This also checks the range of both identifiers, which the indexing below relies on.
    if (!HasMessageCallback(classID, messageID))
        return false;
    return m_Forwarder[size_t(classID)].CanHandle(receiver, m_MessageIDs[uint64_t(messageID)]);
}

void MessageHandler::SetMessageEnabled(int classID, int messageID, bool enabled)
{
    if (uint32_t(classID) >= uint32_t(m_ClassCount) || uint32_t(messageID) >= uint32_t(m_MessageCount))
        return;
    // Only the bit changes. The dispatch entry stays, so enabling again brings back the same
    // handler.
    if (enabled)
        m_SupportedMessages[SupportedWord(classID, messageID)] |= 1u << (classID & 31);
    else
        m_SupportedMessages[SupportedWord(classID, messageID)] &= ~(1u << (classID & 31));
}

void MessageHandler::SendToObject(Object* receiver, const MessageIdentifier& message, MessageData& data) const
{
    if (receiver == nullptr)
        return;
    int classID = receiver->GetClassID();
    // HandleMessage does no range check of its own, so this test must come first; it also covers a
    // message that has no identifier.
    if (HasMessageCallback(classID, message.messageID))
        HandleMessage(receiver, classID, message.messageID, data);
}

void CreateMessageHandler()
{
    // Drops any earlier table and registration list, so a repeated call starts afresh.
    CleanupMessageHandler();
    g_MessageHandlerInstance = VELTO_NEW(MessageHandler, MemoryLabel::NewDelete)();
    s_RegistrationForwarders = VELTO_NEW(MessageForwarders, MemoryLabel::NewDelete)();
    // Has to run before classes register, since RegisterMessageHandler skips records with a
    // negative identifier.
    g_MessageHandlerInstance->InitializeMessageIdentifiers();
}

void InitializeMessageHandlerClasses()
{
    if (g_MessageHandlerInstance == nullptr || s_RegistrationForwarders == nullptr)
    {
        ErrorString("The message handler must be created before its classes are initialized");
        return;
    }
    MessageForwarders& forwarders = *s_RegistrationForwarders;

    // The scan goes upwards, so the last registered class found is the largest.
    int largest = -1;
    for (int classID = 0; classID < kClassCount; ++classID)
        if (Object::GetClassInfo(classID) != nullptr)
            largest = classID;
    // With no class registered the list still holds one empty forwarder.
    forwarders.resize(largest < 0 ? 1 : size_t(largest) + 1);

    // The outcome does not depend on whether a base was merged before its derived class: filled
    // entries are never replaced, so the nearest handler wins either way, and merging a farther
    // base again changes nothing.
    for (int classID = 0; classID <= largest; ++classID)
    {
        if (Object::GetClassInfo(classID) == nullptr)
            continue;
        // Object (0) is never visited: it handles nothing.
        for (int base = Object::GetSuperClassID(classID); base != 0; base = Object::GetSuperClassID(base))
            forwarders[size_t(classID)].AddBaseMessages(forwarders[size_t(base)]);
    }

    g_MessageHandlerInstance->Initialize(forwarders);
    // Empties the list but keeps it allocated; the table works on its own copy.
    forwarders.clear();
}

void CleanupMessageHandler()
{
    VELTO_DELETE(g_MessageHandlerInstance, MemoryLabel::NewDelete);
    g_MessageHandlerInstance = nullptr;
    VELTO_DELETE(s_RegistrationForwarders, MemoryLabel::NewDelete);
    s_RegistrationForwarders = nullptr;
    // Forgotten as well, so that the next start computes it from the classes registered then.
    s_MaxComponentClassID = -1;
}

void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterType)
{
    // Tested before the forwarder is fetched, so an ignored record does not grow the list.
    if (message.messageID < 0)
        return;
    MessageForwarder* forwarder = RegistrationForwarderFor(classID);
    if (forwarder == nullptr)
        return;
    forwarder->RegisterMessageCallback(message.messageID, handler, parameterType);
}

void RegisterAllMessagesHandler(int classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle)
{
    MessageForwarder* forwarder = RegistrationForwarderFor(classID);
    if (forwarder == nullptr)
        return;
    forwarder->RegisterAllMessagesCallback(handler, canHandle);
}

int GetMaxComponentClassID()
{
    if (s_MaxComponentClassID >= 0)
        return s_MaxComponentClassID;
    std::vector<int> classIDs;
    Object::FindAllDerivedClasses(kComponentClassID, classIDs, false);
    // Starting at 0 gives callers a usable size even when no component class is found.
    int largest = 0;
    for (int classID : classIDs)
        if (classID > largest)
            largest = classID;
    // Before the registry is built there is nothing to cache.
    if (!classIDs.empty())
        s_MaxComponentClassID = largest;
    return largest;
}

const MessageForwarders& GetRegistrationMessageForwarders()
{
    // Gives callers a valid reference, to an empty list, while no registration list exists.
    static const MessageForwarders s_Empty;
    return s_RegistrationForwarders ? *s_RegistrationForwarders : s_Empty;
}
