// Script API bindings of VeltoEngine.Object.
#include "Runtime/Bindings/ObjectBindings.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loading/SceneLoading.h"

namespace
{
// Natives behind the script class Object: each takes a managed wrapper, resolves it to the engine
// object and hands the work to engine functions, wrapping results for script on the way back.
// Delayed destruction goes by instance identifier through DestroyObjectDelayed, which first
// switches off behaviours if the delay is 0 or less and then queues the object. Immediate
// destruction skips both that queue and the play mode test. RegisterBindings_Object ties the
// script names to these functions.
void DisableBehaviour(Object& object)
{
    if (object.IsDerivedFrom<Behaviour>())
        static_cast<Behaviour&>(object).SetEnabled(false);
}

// Components that are no behaviours pass through DisableBehaviour unchanged, so the list needs no
// filtering here. The count is read again on each turn.
void DisableBehavioursOf(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        DisableBehaviour(gameObject.GetComponentAtIndex(i));
}

ScriptingStringPtr GetName(ScriptingObjectPtr self)
{
    return ScriptingStringNew(ScriptingObjectToNative<Object>(self).GetName());
}

void SetName(ScriptingObjectPtr self, ManagedStringArg name)
{
    ScriptingObjectToNative<Object>(self).SetName(name.AsString().c_str());
}

void SetHideFlags(ScriptingObjectPtr self, int32_t flags) { ScriptingObjectToNative<Object>(self).SetHideFlags(flags); }

ScriptingStringPtr ToString(ScriptingObjectPtr self)
{
    // Uses the OrNull lookup, so a wrapper without a native object still reaches
    // GetObjectDescription, as a null pointer.
    return ScriptingStringNew(GetObjectDescription(ScriptingObjectToNativeOrNull<Object>(self)).c_str());
}

// The identifier decides, not the cached pointer: a wrapper of an object that is gone finds nothing.
void Destroy(ScriptingObjectPtr object, float delay) { DestroyObjectDelayed(GetManagedInstanceID(object), delay); }

void DestroyImmediate(ScriptingObjectPtr object, ScriptingBool)
{
    // A wrapper whose native object is gone is skipped silently. Otherwise the destruction routine
    // is called directly rather than through ScheduleDelayedDestroy.
    if (Object* native = ScriptingObjectToNativeOrNull<Object>(object))
        DestroyObjectChecked(native, 0);
}

void DontDestroyOnLoad(ScriptingObjectPtr object)
{
    if (Object* native = ScriptingObjectToNativeOrNull<Object>(object))
        MarkDontDestroyOnLoad(native);
}

ScriptingObjectPtr CloneSingle(ScriptingObjectPtr source)
{
    return GetScriptingObject(CloneObject(ScriptingObjectToNative<Object>(source)));
}

ScriptingObjectPtr InstantiateSingle(ScriptingObjectPtr source, const Vector3f& position, const Quaternionf& rotation)
{
    return GetScriptingObject(InstantiateObject(ScriptingObjectToNative<Object>(source), position, rotation));
}

// Named apart from the engine's FindObjectsOfType because an unqualified call from a function of
// the same name in this namespace would find that function first.
ScriptingArrayPtr FindObjectsOfTypeBody(ScriptingObjectPtr type) { return FindObjectsOfType(type); }
}

void DestroyObjectDelayed(int32_t instanceID, float delay)
{
    if (!IsInPlayMode())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    // The identifier is resolved only after the play mode test, so an edit mode call logs its
    // error even for an object that no longer exists.
    Object* object = ScriptingInstanceIDToObject(instanceID);
    if (!object)
        return;
    // A delay of 2.5 skips this block and leaves behaviours running while the object waits; 0 or
    // -1 stops them now, ahead of the destruction itself.
    if (delay <= 0.0f)
    {
        if (object->IsDerivedFrom<GameObject>())
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            DisableBehavioursOf(gameObject);
            // Goes one level down only: with A above B above C, destroying A disables behaviours
            // on A and B, while those on C are not touched here.
            if (Transform* transform = gameObject.FindTransform())
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehavioursOf(*child);
        }
        else
            DisableBehaviour(*object);
    }
    // Reached for every delay, including 0 and below: the block above only disables, and the
    // destruction itself is left to the schedule.
    ScheduleDelayedDestroy(object, delay);
}

void RegisterBindings_Object()
{
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Object::get_name", &GetName),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::set_name", &SetName),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::set_hideFlags", &SetHideFlags),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::ToString", &ToString),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::Destroy", &Destroy),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::DestroyImmediate", &DestroyImmediate),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::DontDestroyOnLoad", &DontDestroyOnLoad),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::Internal_CloneSingle", &CloneSingle),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle", &InstantiateSingle),
        VELTO_INTERNAL_CALL("VeltoEngine.Object::FindObjectsOfType", &FindObjectsOfTypeBody),
    };
    RegisterInternalCallList(calls);
}
