/*
 * Keeps a material's serialized friction and bounce values apart from the kit material that the
 * simulation reads. Changing the plain fields has no effect in the kit until Awake or
 * ApplyToPxMaterial copies them over. Awake creates the kit material on first use, and
 * CleanupOnDestroy releases it.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(PhysicMaterial)
VELTO_IMPLEMENT_OBJECT_TRANSFER(PhysicMaterial)

PhysicMaterial::PhysicMaterial(MemoryLabel label)
    : NamedObject(label), frictionDirection2(0.0f, 0.0f, 0.0f), frictionCombine(0), bounceCombine(0),
      dynamicFriction(0.6f), staticFriction(0.6f), bounciness(0.0f), dynamicFriction2(0.0f), staticFriction2(0.0f),
      m_PxMaterial(nullptr)
{
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    frictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    frictionCombine = 0;
    bounceCombine = 0;
    dynamicFriction = 0.6f;
    staticFriction = 0.6f;
    bounciness = 0.0f;
    dynamicFriction2 = 0.0f;
    staticFriction2 = 0.0f;
}

// Negative values give 0 and values above 1 give 1, so 1.5 becomes 1. A NaN fails every comparison
// here and is returned as it is. The stored field is not altered.
float PhysicMaterial::GetClampedBounciness() const
{
    if (!(bounciness >= 0.0f))
        return bounciness < 0.0f ? 0.0f : bounciness;
    return bounciness > 1.0f ? 1.0f : bounciness;
}

void PhysicMaterial::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    if (m_PxMaterial == nullptr && physics)
    {
        // createMaterial takes static friction before dynamic and has no combine modes, so the
        // ApplyToPxMaterial call below is needed even for a new material.
        m_PxMaterial = physics->createMaterial(staticFriction, dynamicFriction, GetClampedBounciness());
        // On failure the pointer stays null: ApplyToPxMaterial then does nothing, and a later
        // Awake tries again.
        if (m_PxMaterial == nullptr)
            ErrorStringObject("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                              GetInstanceID());
    }
    ApplyToPxMaterial(nullptr);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager && manager->GetCachedDefaultMaterial() == this)
        ApplyToPxMaterial(GetDefaultKitMaterial());
}

void PhysicMaterial::ApplyToPxMaterial(PhysicsKit::Material* target)
{
    if (target == nullptr)
        target = m_PxMaterial;
    if (target == nullptr)
        return;
    target->setDynamicFriction(dynamicFriction);
    target->setStaticFriction(staticFriction);
    target->setRestitution(GetClampedBounciness());
    target->setFrictionCombineMode(PhysicsKit::CombineMode(frictionCombine));
    target->setRestitutionCombineMode(PhysicsKit::CombineMode(bounceCombine));
}

void PhysicMaterial::CopyToDefaultMaterial() { ApplyToPxMaterial(GetDefaultKitMaterial()); }

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_PxMaterial == nullptr)
        return;
    // The pointer is cleared after the release so that a second call does nothing and a later
    // Awake can create a new kit material.
    m_PxMaterial->release();
    m_PxMaterial = nullptr;
}

void PhysicMaterial::CleanupOnDestroy()
{
    ReleaseKitMaterial();
    Super::CleanupOnDestroy();
}

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references can stop here, since the fields below hold none.
    if (transfer.IsRemapPPtrTransfer())
        return;
    // The order of these calls is the order of the stored values, and converting reads match the
    // names, so changing either affects existing data.
    transfer.Transfer(dynamicFriction, "dynamicFriction", 0x800);
    transfer.Transfer(staticFriction, "staticFriction", 0x800);
    transfer.Transfer(bounciness, "bounciness", 0x800);
    transfer.Transfer(frictionCombine, "frictionCombine");
    transfer.Transfer(bounceCombine, "bounceCombine");
    transfer.Transfer(frictionDirection2, "frictionDirection2", 0x200000);
    transfer.Transfer(dynamicFriction2, "dynamicFriction2");
    transfer.Transfer(staticFriction2, "staticFriction2");
}

// Asks for one material from index 0. A count other than 1 gives null, which covers a kit that has
// no materials yet.
PhysicsKit::Material* GetDefaultKitMaterial()
{
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    PhysicsKit::Material* material = nullptr;
    if (physics == nullptr || physics->getMaterials(&material, 1, 0) != 1)
        return nullptr;
    return material;
}

// The former name "bouncyness" is in the engine's renamed-field table.
void RegisterClass_PhysicMaterial()
{
    Object::RegisterClassCallbacks(PhysicMaterial::kClassID, &PhysicMaterial::RegisterClass, nullptr, nullptr, nullptr);
}
