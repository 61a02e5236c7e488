// Avatars: life cycle, the node-table repair and the stored form.
#include "Runtime/Animation/Assets/Avatar.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingReadTables.h"

// Manages an avatar whose constant and index tables live in memory blocks of its own allocator, so
// they are released together and not one by one. Transfer fills the constant and the table of
// strings, then checks them on reads and empties the avatar when something is wrong.
// CheckConsistency can later rebuild the human-to-avatar table from the node IDs. Objects in the
// user list are told when the avatar awakes and when it is destroyed.
VELTO_IMPLEMENT_CLASS(Avatar)
VELTO_IMPLEMENT_OBJECT_TRANSFER(Avatar)

Avatar::Avatar(MemoryLabel label)
    : NamedObject(label), m_Allocator(movarin::memory::kAssetBlockSize), m_Avatar(nullptr), m_AvatarSize(0),
      m_Users(this)
{
}

Avatar::~Avatar()
{
    // The constant needs no delete of its own, because freeing the allocator's blocks at the end
    // takes it along.
    m_Users.Clear();
    m_Avatar = nullptr;
    m_Allocator.FreeAllBlocks();
}

void Avatar::InitializeClass()
{
    // Older data store the avatar skeleton and its pose under the human's member names.
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void Avatar::CleanupOnDestroy()
{
    // Sent before the list is cleared; afterwards there would be nobody left to tell.
    m_Users.SendMessage(kOnDidModifyAvatar);
    // The users' entries must not keep pointing into a list that is about to go.
    m_Users.Clear();
    Super::CleanupOnDestroy();
}

void Avatar::Awake(int)
{
    m_Users.SendMessage(kOnDidModifyAvatar);
}

// A human skeleton without nodes counts as none. CheckConsistency relies on this to dereference
// the human and its skeleton.
bool Avatar::HasHumanSkeleton() const
{
    const movarin::Human* human = m_Avatar ? m_Avatar->m_Human.Get() : nullptr;
    const movarin::Skeleton* skeleton = human ? human->m_Skeleton.Get() : nullptr;
    return skeleton != nullptr && skeleton->m_NodeCount != 0;
}

// Matches nodes by ID: human IDs {7, 9} against avatar IDs {3, 9} give {-1, 1}, where -1 marks a
// human node the avatar lacks.
void Avatar::CheckConsistency()
{
    if (!HasHumanSkeleton())
        return;
    const movarin::Skeleton& human = *m_Avatar->m_Human->m_Skeleton.Get();
    // Only the count is compared; a table of the right length is kept whatever it holds.
    if (m_Avatar->m_HumanSkeletonIndexCount == human.m_NodeCount)
        return;
    int32_t* table = movarin::NewBlobArray<int32_t>(m_Allocator, human.m_NodeCount);
    // Without memory the old table and its count stay as they were.
    if (table == nullptr)
        return;
    const movarin::Skeleton* avatar = m_Avatar->m_AvatarSkeleton.Get();
    for (uint32_t i = 0; i < human.m_NodeCount; ++i)
        table[i] = avatar ? movarin::FindSkeletonNode(*avatar, human.m_ID[i]) : -1;
    m_Avatar->m_HumanSkeletonIndexCount = human.m_NodeCount;
    m_Avatar->m_HumanSkeletonIndexArray.Set(table);
}

// The stored size matters only when the constant is first made; later calls return the existing
// one and ignore it.
movarin::AvatarConstant& Avatar::GetOrCreateConstant(uint32_t storedSize)
{
    if (m_Avatar == nullptr)
    {
        m_AvatarSize = storedSize;
        m_Allocator.AppendBlock(storedSize);
        m_Avatar = movarin::NewBlobRecord<movarin::AvatarConstant>(m_Allocator);
    }
    return *m_Avatar;
}

// Drops the constant before its memory and the strings with it, since they only explain the
// constant's IDs. The user list is left alone, so animators stay linked.
void Avatar::ResetToEmpty(const char* reason)
{
    ErrorStringObject(FormatString("The avatar \"%s\" holds damaged data (%s); it is read as empty.", GetName(), reason),
                      GetInstanceID());
    m_Avatar = nullptr;
    m_AvatarSize = 0;
    m_Allocator.FreeAllBlocks();
    m_TOS.clear();
}

template<class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The else branch is needed: it keeps the blob code from being compiled for remap transfers,
    // which a return alone would not do.
    if constexpr (movarin::kIsRemapKind<TransferFunction>)
        return;
    else
    {
        movarin::BlobTransferContext context(&m_Allocator);
        movarin::TransferSizedBlobRoot(m_AvatarSize, m_Avatar, "m_AvatarSize", "m_Avatar", m_Allocator, context,
                                       transfer);
        TransferTableOfStrings(m_TOS, "m_TOS", transfer);

        if constexpr (movarin::kIsStreamReadKind<TransferFunction> || movarin::kIsConvertingKind<TransferFunction>)
        {
            // Faults met while reading come first; the indices are only walked when the blob
            // itself was read whole.
            const char* fault = movarin::BlobReadFault(context, transfer);
            if (fault == nullptr && m_Avatar != nullptr)
                fault = movarin::ValidateAvatarConstant(*m_Avatar);
            if (fault)
                ResetToEmpty(fault);
        }
    }
}

void RegisterClass_Avatar()
{
    Object::RegisterClassCallbacks(Avatar::kClassID, &Avatar::RegisterClass, &Avatar::InitializeClass, nullptr,
                                   nullptr);
}
