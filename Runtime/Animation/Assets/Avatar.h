// Avatars: the asset that describes a character's skeleton to the animation system (its poses,
// the human description when humanoid, the root-motion bone) in one avatar constant blob, with the
// table of strings behind the constant's IDs.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Animation/Assets/AvatarConstant.h"
#include "Runtime/Animation/Assets/TableOfStrings.h"
#include "Runtime/Animation/ObjectUserList.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Foundation/Memory/STLAllocator.h"

class Avatar : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(Avatar, 90, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    typedef AnimationTableOfStrings TableOfStrings;

    explicit Avatar(MemoryLabel label);
    ~Avatar() override;

    static void InitializeClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    // Rebuilds the human-to-avatar node table when its count no longer matches the human skeleton.
    void CheckConsistency() override;

    // Null until a read (or a write) made one.
    movarin::AvatarConstant* GetConstant() const { return m_Avatar; }
    bool HasHumanSkeleton() const;
    const TableOfStrings& GetTOS() const { return m_TOS; }
    TableOfStrings& GetTOS() { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    ObjectUserList& GetUserList() { return m_Users; }

    // For code that builds avatars: the constant, made with its defaults when there is none.
    movarin::AvatarConstant& GetOrCreateConstant(uint32_t storedSize);
    movarin::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

private:
    void ResetToEmpty(const char* reason);

    movarin::memory::ChainedAllocator m_Allocator;
    movarin::AvatarConstant* m_Avatar;
    TableOfStrings m_TOS;
    uint32_t m_AvatarSize;
    ObjectUserList m_Users;
};

void RegisterClass_Avatar();
