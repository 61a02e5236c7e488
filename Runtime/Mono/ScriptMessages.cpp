// Script messages and the delayed invoke of script methods by name.
#include "Runtime/Mono/ScriptMessages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"

// Walks the components by index and calls the method on each script that has it. An inactive game
// object receives nothing and gives false, even if its scripts have the method.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    if (!methodName || !gameObject.IsActive() || gameObject.GetComponentCount() == 0)
        return false;
    // Taken before any script runs, because a receiver may destroy the game object and the
    // reference could then no longer be asked for its ID.
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // Count and entries are read afresh every step: a receiver may add or remove components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        // A behaviour without a script instance has nothing to call and is passed over, without
        // counting as a receiver.
        if (!behaviour || !behaviour->GetInstance())
            continue;
        ScriptingMethodPtr method = behaviour->FindMethod(methodName);
        if (!method)
            continue;
        behaviour->InvokeMethodOrCoroutine(method, value);
        // Looks the object up by ID, since a receiver may just have destroyed it. From then on
        // neither gameObject nor behaviour may be touched, so the loop cannot go on; the answer is
        // true because the call was made.
        if (PPtr<Object>(gameObjectID).Get() == nullptr)
            return true;
        received = true;
    }
    return received;
}

namespace
{
// Adds the object itself before its children, as IDs and not pointers. Root with Child, which has
// Grandchild, gives Root, Child, Grandchild.
void CollectHierarchy(GameObject& gameObject, std::vector<int32_t>& out)
{
    out.push_back(gameObject.GetInstanceID());
    if (Transform* transform = gameObject.FindTransform())
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                CollectHierarchy(*child, out);
}
}

bool BroadcastMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value)
{
    // The hierarchy is taken first, so receivers that re-parent or destroy objects cannot
    // send the walk into freed transforms.
    std::vector<int32_t> targets;
    CollectHierarchy(gameObject, targets);
    const int32_t rootID = gameObject.GetInstanceID();
    bool received = false;
    for (int32_t id : targets)
    {
        // An earlier receiver may have destroyed this target. The lookup then gives null, and the
        // remaining targets still get the message.
        GameObject* target = PPtr<GameObject>(id).Get();
        if (!target)
            continue;
        // The send has to stand on the left: with received first, the || would skip every send
        // after the first success.
        received = SendMessageToGameObject(*target, methodName, value) || received;
        if (PPtr<Object>(rootID).Get() == nullptr)
            break;
    }
    return received;
}

// ---------------------------------------------------------------------------------------------
// Delayed invoke

namespace
{
// Runs when a delayed call falls due. Its address also serves as the key by which CancelInvoke
// finds script invokes among the manager's calls, so scheduling and cancelling must use the same
// function.
void InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance())
        behaviour->CallMethodByName(static_cast<const char*>(userData));
}

// Pairs with the strdup in InvokeDelayed, which allocates with malloc, so the name must go to free
// and not delete.
void FreeName(void* userData) { free(userData); }

int NameEquals(void* userData, void* argument)
{
    return strcmp(static_cast<const char*>(userData), static_cast<const char*>(argument)) == 0;
}
}

void MonoBehaviour::InvokeDelayed(MonoBehaviour* behaviour, const char* name, float delay, float repeatRate)
{
    // Accepts 0 for a single call and anything above 0.00001; -1 and 0.000001 are refused. Written
    // as a negated condition, it also refuses NaN, for which both comparisons are false. It comes
    // before the strdup, so a refusal leaves no name behind.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager || !name)
        return;
    // The call gets its own copy of the name because the caller's string may be a temporary, as it
    // is in the script bindings, and is gone before the delay ends. FreeName goes along to release
    // that copy.
    manager->CallDelayed(&InvokeCallback, PPtr<Object>(behaviour), strdup(name), &FreeName,
                         kRunFixedFrameRate | kRunDynamicFrameRate, delay, repeatRate);
}

void MonoBehaviour::CancelInvoke(MonoBehaviour* behaviour, const char* name)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (!manager)
        return;
    // Without a name every pending invoke of the behaviour goes.
    if (!name)
    {
        manager->CancelCallDelayed(PPtr<Object>(behaviour), &InvokeCallback);
        return;
    }
    // The matcher only reads the name.
    manager->CancelCallDelayed(PPtr<Object>(behaviour), &InvokeCallback, &NameEquals, const_cast<char*>(name));
}
