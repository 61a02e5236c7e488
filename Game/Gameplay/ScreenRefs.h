// The screen objects gameplay is wired to in the scene, by declaration only: gameplay holds them
// for its round events and never calls them. Their managed class is their own registration's;
// this names the type should one be used unregistered.
#pragma once

#include "Platform/Managed/ManagedRegistration.h"

namespace Golf
{
struct UIManager;
struct Snapshot;
struct ImageContainerManager;
} // namespace Golf

#define GOLF_SCREEN_REF(Type)                                                                   \
    template<>                                                                                  \
    struct ManagedBuiltinClass<Golf::Type>                                                      \
    {                                                                                           \
        static ManagedClass* Get() { return ManagedReportUnregisteredType("Golf::" #Type); }   \
    };
GOLF_SCREEN_REF(UIManager)
GOLF_SCREEN_REF(Snapshot)
GOLF_SCREEN_REF(ImageContainerManager)
#undef GOLF_SCREEN_REF
