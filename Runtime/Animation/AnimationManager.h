// AnimationManager: the legacy animation's update lists (frame and fixed step) and the player-loop
// hook that updates every linked Animation component once per frame or fixed step.
#pragma once

#include "Runtime/Foundation/Containers/LinkedList.h"

class Animation;

class AnimationManager
{
public:
    // Animation class set-up: the manager, its loop hook and the state network provider.
    static void Create();
    static void Destroy();

    // At the end of the fixed-step list or of the frame list.
    void Link(Animation& animation, bool fixedStep);
    // Updates the list of the running phase with the current time. A component unlinked before
    // its turn is not visited; one linked during the pass waits for the next pass.
    void Update();

    ListHead& GetFrameList() { return m_FrameList; }
    ListHead& GetFixedList() { return m_FixedList; }

private:
    ListHead m_FrameList;
    ListHead m_FixedList;
};

// Null outside the Animation class's life.
AnimationManager* GetAnimationManager();
