// The door through which the legacy networking reads and writes the states of an Animation
// component without knowing the animation classes (module slot 0).
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/ModuleInterface.h"

class Animation;

// One state's exchanged values, in the component's state order.
struct AnimationStateSyncRecord
{
    uint8_t enabled;
    float weight;
    float time;
};

class IAnimationStateNetworkProvider
{
public:
    virtual ~IAnimationStateNetworkProvider() = default;
    // Each call builds the component's states first when it has none yet.
    virtual int32_t GetStateCount(Animation& animation) = 0;
    virtual void GetStates(Animation& animation, AnimationStateSyncRecord* records, int32_t count) = 0;
    virtual void SetStates(Animation& animation, const AnimationStateSyncRecord* records, int32_t count) = 0;
};
