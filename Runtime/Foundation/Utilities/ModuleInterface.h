// Module-interface table: the only door from the engine core to its optional modules. Each
// module publishes one object implementing its interface in a slot; a null slot means the
// module is absent, not yet initialised or already cleaned up, and every reader tests for it.
#pragma once

// The interfaces are declared below their callers: the animation ones and IRealtimeGI in
// Runtime/BaseClasses, the others in Runtime/Modules.
class IAnimationStateNetworkProvider;
class IAnimation;
class IRealtimeGI;
class IPhysics2D;
class IPhysics;
class IRaycast;
class IAudio;
class IParticleSystem;
namespace TextRendering
{
class ITextRendering;
}

enum ModuleInterfaceSlot
{
    kModuleSlotAnimationStateNetworkProvider = 0,
    kModuleSlotAnimation = 1,
    kModuleSlotReserved2 = 2,
    kModuleSlotRealtimeGI = 3,
    kModuleSlotPhysics2D = 4,
    kModuleSlotPhysics = 5,
    kModuleSlotTextRendering = 6,
    kModuleSlotRaycast = 7,
    kModuleSlotReserved8 = 8,
    kModuleSlotAudio = 9,
    kModuleSlotReserved10 = 10,
    kModuleSlotReserved11 = 11,
    kModuleSlotParticleSystem = 12,
    kModuleSlotReserved13 = 13,
    kModuleInterfaceSlotCount = 14,
};

// Zero-initialised static storage; written on the main thread during engine start-up and
// shutdown only, read from any thread without locks. The publishing module owns each object.
struct ModuleInterfaces
{
    void* slots[kModuleInterfaceSlotCount];
};
extern ModuleInterfaces g_ModuleInterfaces;

#define VELTO_MODULE_INTERFACE(Type, Name, Slot)                                                 \
    inline Type* Get##Name() { return static_cast<Type*>(g_ModuleInterfaces.slots[Slot]); } \
    inline void Set##Name(Type* object) { g_ModuleInterfaces.slots[Slot] = object; }

VELTO_MODULE_INTERFACE(IAnimationStateNetworkProvider, IAnimationStateNetworkProvider, kModuleSlotAnimationStateNetworkProvider)
VELTO_MODULE_INTERFACE(IAnimation, IAnimation, kModuleSlotAnimation)
VELTO_MODULE_INTERFACE(IRealtimeGI, IRealtimeGI, kModuleSlotRealtimeGI)
VELTO_MODULE_INTERFACE(IPhysics2D, IPhysics2D, kModuleSlotPhysics2D)
VELTO_MODULE_INTERFACE(IPhysics, IPhysics, kModuleSlotPhysics)
VELTO_MODULE_INTERFACE(TextRendering::ITextRendering, ITextRendering, kModuleSlotTextRendering)
VELTO_MODULE_INTERFACE(IRaycast, IRaycast, kModuleSlotRaycast)
VELTO_MODULE_INTERFACE(IAudio, IAudio, kModuleSlotAudio)
VELTO_MODULE_INTERFACE(IParticleSystem, IParticleSystem, kModuleSlotParticleSystem)

#undef VELTO_MODULE_INTERFACE

// Slots no module of this build fills: always null, and they have no setter.
inline void* GetModuleInterfaceSlot2() { return nullptr; }
inline void* GetModuleInterfaceSlot8() { return nullptr; }
inline void* GetModuleInterfaceSlot10() { return nullptr; }
inline void* GetModuleInterfaceSlot11() { return nullptr; }
inline void* GetModuleInterfaceSlot13() { return nullptr; }
