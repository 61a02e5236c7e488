// The registrations of binding classes made before the animation module published its interface.
#include "Runtime/BaseClasses/AnimationBinding.h"

namespace
{
// One per custom type at most; registrations happen on the main thread at class initialisation.
constexpr int kPendingCapacity = 32;
PendingAnimationBinding s_Pending[kPendingCapacity];
int s_PendingCount = 0;
} // namespace

void RegisterAnimationBindingWithModule(int classID, int customType, IAnimationBinding* binding)
{
    if (IAnimation* animation = GetIAnimation())
    {
        animation->RegisterAnimationBinding(classID, customType, binding);
        return;
    }
    if (s_PendingCount < kPendingCapacity)
        s_Pending[s_PendingCount++] = PendingAnimationBinding{classID, customType, binding};
}

int TakePendingAnimationBindings(PendingAnimationBinding* out, int capacity)
{
    const int count = s_PendingCount < capacity ? s_PendingCount : capacity;
    for (int i = 0; i < count; ++i)
        out[i] = s_Pending[i];
    s_PendingCount = 0;
    return count;
}

void ForgetPendingAnimationBinding(IAnimationBinding* binding)
{
    int kept = 0;
    for (int i = 0; i < s_PendingCount; ++i)
        if (s_Pending[i].binding != binding)
            s_Pending[kept++] = s_Pending[i];
    s_PendingCount = kept;
}
