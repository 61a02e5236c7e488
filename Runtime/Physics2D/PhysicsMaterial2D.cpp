/*
 * Keeps the friction and bounciness of a 2D physics material between 0 and 100000, whichever way
 * they arrive. The setters clamp at once, while CheckConsistency applies the same limits and
 * fallbacks to values already stored, such as those Transfer reads straight into the fields.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Physics2D/Physics2DMath.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(PhysicsMaterial2D)
VELTO_IMPLEMENT_OBJECT_TRANSFER(PhysicsMaterial2D)

namespace
{
// Shared by the constructor, Reset and both friction clamps, so a fresh material and one given a
// not-a-number friction end up with the same value.
constexpr float kDefaultFriction = 0.4f;
constexpr float kMaxMaterialValue = 100000.0f;
} // namespace

PhysicsMaterial2D::PhysicsMaterial2D(MemoryLabel label)
    : NamedObject(label), m_Friction(kDefaultFriction), m_Bounciness(0.0f)
{
}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    m_Friction = kDefaultFriction;
    m_Bounciness = 0.0f;
}

// Box2D asserts on a negative or undefined friction or restitution, so not-a-number takes the default.
void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Friction = ClampFinite(m_Friction, 0.0f, kMaxMaterialValue, kDefaultFriction);
    m_Bounciness = ClampFinite(m_Bounciness, 0.0f, kMaxMaterialValue, 0.0f);
}

void PhysicsMaterial2D::SetFriction(float friction)
{
    m_Friction = ClampFinite(friction, 0.0f, kMaxMaterialValue, kDefaultFriction);
}

void PhysicsMaterial2D::SetBounciness(float bounciness)
{
    m_Bounciness = ClampFinite(bounciness, 0.0f, kMaxMaterialValue, 0.0f);
}

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The two floats hold no object references, so a pass that only remaps references is finished
    // once the base class has run.
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Friction, "friction", 0x800);
    transfer.Transfer(m_Bounciness, "bounciness", 0x800);
}

void RegisterClass_PhysicsMaterial2D()
{
    Object::RegisterClassCallbacks(PhysicsMaterial2D::kClassID, &PhysicsMaterial2D::RegisterClass, nullptr, nullptr,
                                   nullptr);
}
