// MessageIdentifier: the built-in message records and the list they are registered in.
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
// Class identifiers that serve as parameter kinds: the message then carries an object of that
// class. Parameters that are not described by a class use the kMessageData kinds instead.
enum
{
    kCollider = 56,
    kCollider2D = 53,
    kGameObject = 1,
    kMesh = 43,
    kComponent = 2,
    kScripts = MessageIdentifier::kSendToScripts,
    // Two option bits joined, 1 | 4 = 5. HasOption tests a single bit, so each part can be asked
    // for separately.
    kScriptsEnabled = MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled,
};
}

// The constexpr constructor lets the records be built before any code runs, so other static set-up
// may take their addresses. They are not const, because the identifier, -1 here, is written when
// the message table is made.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kCollider, kScripts);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kCollider, kScripts);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kCollider, kScripts);
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kMessageDataCollision, kScripts);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kMessageDataCollision, kScripts);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kMessageDataCollision, kScripts);
// The 2D messages are separate from their 3D counterparts, with their own names and parameter
// kinds. A handler registered for one is not called for the other.
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kMessageDataCollision2D, kScripts);
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kMessageDataCollision2D, kScripts);
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kMessageDataCollision2D, kScripts);
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", kCollider2D, kScripts);
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", kCollider2D, kScripts);
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", kCollider2D, kScripts);
MessageIdentifier kOnJointBreak("OnJointBreak", kMessageDataFloat, kScripts);
// Without option bits a message is served by handlers registered for it by name and is not offered
// to a class's general handler, so scripts do not receive it.
MessageIdentifier kOnTransformChanged("OnTransformChanged", kMessageDataInt, 0);
MessageIdentifier kOnBeforeTransformParentChanged("OnBeforeTransformParentChanged", kMessageDataNone, kScripts);
MessageIdentifier kOnTransformParentChanged("OnTransformParentChanged", kMessageDataNone, kScripts);
MessageIdentifier kOnTransformChildrenChanged("OnTransformChildrenChanged", kMessageDataNone, kScripts);
MessageIdentifier kOnParticleCollision("OnParticleCollision", kGameObject, kScripts);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kMessageDataNone, 0);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kMesh, 0);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kMessageDataNone, 0);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kMessageDataNone, 0);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kMessageDataNone, 0);
// Listed like the others but kept out of the table, so its identifier stays -1 and sending it
// calls no handler.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", kMessageDataNone,
                                        MessageIdentifier::kExcludeFromMessageTable);
// A handler for this message has to be registered with the same kind, kComponent, or it is logged
// as an error and not served.
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", kComponent, 0);
MessageIdentifier kOnDidRemoveComponent("OnDidRemoveComponent", kComponent, 0);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kMessageDataNone, kScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kMessageDataNone, kScripts);
// Goes to scripts, but not to disabled ones. The camera messages below carry the same pair of
// options.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kMessageDataNone, kScriptsEnabled);
MessageIdentifier kOnPreCull("OnPreCull", kMessageDataNone, kScriptsEnabled);
MessageIdentifier kOnPostRender("OnPostRender", kMessageDataNone, kScriptsEnabled);
MessageIdentifier kOnPreRender("OnPreRender", kMessageDataNone, kScriptsEnabled);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kMessageDataScriptObject, kScripts);
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", kMessageDataNone, kScriptsEnabled);
// A different message from OnAnimatorMove: this one carries root motion to engine handlers, while
// the other goes to scripts without a parameter.
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kMessageDataRootMotion, 0);
MessageIdentifier kOnAnimatorIK("OnAnimatorIK", kMessageDataInt, kScriptsEnabled);
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kMessageDataNone, 0);
// The engine sends a plain integer and the extra name gives the type the script sees. That name is
// part of the definition: two records of one message with different script types are reported as
// conflicting.
MessageIdentifier kOnServerInitialized("OnServerInitialized", kMessageDataInt, "NetworkPlayer", kScripts);
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kMessageDataInt, "NetworkPlayer", kScripts);
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kMessageDataNone, kScripts);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kMessageDataInt, "NetworkPlayer", kScripts);
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kMessageDataInt, "NetworkDisconnection",
                                            kScripts);
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kMessageDataInt, "NetworkConnectionError", kScripts);
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kMessageDataInt,
                                                   "NetworkConnectionError", kScripts);
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kMessageDataInt,
                                                  "NetworkDisconnection", kScripts);
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kMessageDataInt, "MasterServerEvent", kScripts);
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kMessageDataInt, kScripts);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kMessageDataBool, kScripts);
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", kMessageDataBool, kScripts);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kMessageDataNone, kScripts);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kMessageDataInt, "TerrainChangedFlags", kScripts);
MessageIdentifier kOnDidModifyAnimatorController("OnDidModifyAnimatorController", kMessageDataNone, 0);
MessageIdentifier kOnDidModifyMotion("OnDidModifyMotion", kMessageDataNone, 0);
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", kMessageDataVelocityChange,
                                       MessageIdentifier::kDontSendToDisabled);
MessageIdentifier kOnDidModifyAvatar("OnDidModifyAvatar", kMessageDataNone, 0);
MessageIdentifier kOnRectTransformRemoved("OnRectTransformRemoved", kMessageDataNone, kScripts);
MessageIdentifier kOnDidModifyAudioMixer("OnDidModifyAudioMixer", kMessageDataNone, 0);
MessageIdentifier kOnChangeAudioMixerFloat("OnChangeAudioMixerFloat", kMessageDataAudioMixerValue, 0);
// Mute, solo and the two bypass messages share the switch kind, while the float message above has
// a kind of its own.
MessageIdentifier kOnChangeAudioMixerMute("OnChangeAudioMixerMute", kMessageDataAudioMixerSwitch, 0);
MessageIdentifier kOnChangeAudioMixerSolo("OnChangeAudioMixerSolo", kMessageDataAudioMixerSwitch, 0);
MessageIdentifier kOnChangeAudioMixerBypassGroupEffects("OnChangeAudioMixerBypassGroupEffects",
                                                        kMessageDataAudioMixerSwitch, 0);
MessageIdentifier kOnChangeAudioMixerBypassSingleEffect("OnChangeAudioMixerBypassSingleEffect",
                                                        kMessageDataAudioMixerSwitch, 0);
MessageIdentifier kOnRectTransformDimensionsChange("OnRectTransformDimensionsChange", kMessageDataNone, kScripts);
MessageIdentifier kOnMovieEvent("OnMovieEvent", kMessageDataInt, kScripts);
MessageIdentifier kOnCanvasGroupChanged("OnCanvasGroupChanged", kMessageDataNone, kScripts);
MessageIdentifier kOnCanvasHierarchyChanged("OnCanvasHierarchyChanged", kMessageDataNone, kScripts);

namespace
{
// The order here is the registration order and the index GetBuiltinMessage takes. A new message
// needs its definition, its extern declaration, an entry here and a higher kBuiltinMessageCount.
// Too many entries do not compile, but too few leave null pointers at the end, which would then be
// listed.
MessageIdentifier* const kBuiltinMessages[kBuiltinMessageCount] = {
    &kOnTriggerEnter, &kOnTriggerExit, &kOnTriggerStay, &kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay,
    &kOnCollisionEnter2D, &kOnCollisionExit2D, &kOnCollisionStay2D, &kOnTriggerEnter2D, &kOnTriggerExit2D,
    &kOnTriggerStay2D, &kOnJointBreak, &kOnTransformChanged, &kOnBeforeTransformParentChanged,
    &kOnTransformParentChanged, &kOnTransformChildrenChanged, &kOnParticleCollision, &kOnDidModifyMeshValidity,
    &kOnDidModifyMeshDelete, &kOnDidModifyMeshBounds, &kOnDidModifyMesh, &kOnLayersChanged, &kOnDestroyedComponent,
    &kOnDidAddComponent, &kOnDidRemoveComponent, &kOnBecameVisible, &kOnBecameInvisible, &kOnWillRenderObject,
    &kOnPreCull, &kOnPostRender, &kOnPreRender, &kOnControllerColliderHit, &kOnAnimatorMove,
    &kOnAnimatorMoveBuiltin, &kOnAnimatorIK, &kForceRecreateCollider, &kOnServerInitialized, &kOnPlayerConnected,
    &kOnConnectedToServer, &kOnPlayerDisconnected, &kOnDisconnectedFromServer, &kOnFailedToConnect,
    &kOnFailedToConnectToMasterServer, &kOnDisconnectedFromMasterServer, &kOnMasterServerEvent, &kOnLevelWasLoaded,
    &kOnApplicationPause, &kOnApplicationFocus, &kOnApplicationQuit, &kOnTerrainChanged,
    &kOnDidModifyAnimatorController, &kOnDidModifyMotion, &kOnDidVelocityChange, &kOnDidModifyAvatar,
    &kOnRectTransformRemoved, &kOnDidModifyAudioMixer, &kOnChangeAudioMixerFloat, &kOnChangeAudioMixerMute,
    &kOnChangeAudioMixerSolo, &kOnChangeAudioMixerBypassGroupEffects, &kOnChangeAudioMixerBypassSingleEffect,
    &kOnRectTransformDimensionsChange, &kOnMovieEvent, &kOnCanvasGroupChanged, &kOnCanvasHierarchyChanged,
};

// Created by the set-up step, so no list outlives the memory manager.
RegisteredMessageList* s_RegisteredMessages = nullptr;

// Its constructor runs during static initialisation and does no more than register the set-up
// step. The list is not allocated at that point.
struct BuiltinMessagesRegistration
{
    BuiltinMessagesRegistration() { RegisterBuiltinMessages(); }
} s_BuiltinMessagesRegistration;
}

// Before the set-up step and after the clean-up this gives an empty list, so callers need no null
// check. Do not keep the reference across either step: the clean-up deletes the list it may refer
// to. A record added to the empty list does not carry over to the real one.
RegisteredMessageList& GetRegisteredMessageList()
{
    static RegisteredMessageList s_Empty(MemoryLabel::Permanent);
    return s_RegisteredMessages ? *s_RegisteredMessages : s_Empty;
}

// Reads the constant table and not the list, so it works before the set-up step has run. The index
// is not checked and must lie in 0 to 65.
MessageIdentifier& GetBuiltinMessage(int index)
{
    return *kBuiltinMessages[index];
}

void RegisterBuiltinMessages()
{
    // The records themselves are constant-initialised; only their listing waits for the set-ups.
    RegisterStaticSetup(&RegisterMessageIdentifiers, &UnregisterMessageIdentifiers, 0, nullptr);
}

// May be called again at no cost, which the tests use in their set-up. The argument is ignored; it
// is there to fit the signature of a set-up step.
void RegisterMessageIdentifiers(void*)
{
    // Without this check a second call would replace the pointer, losing the first list and
    // leaving earlier references on it.
    if (s_RegisteredMessages)
        return;
    // The label is given twice: once for allocating the list object and once to the list's
    // constructor.
    s_RegisteredMessages = VELTO_NEW(RegisteredMessageList, MemoryLabel::Permanent)(MemoryLabel::Permanent);
    // The final size is known, so the list takes its storage once instead of growing as records
    // are added.
    s_RegisteredMessages->reserve(kBuiltinMessageCount);
    // Keeps the order of the table and includes the excluded record; leaving it out of the message
    // table is up to the message handler.
    for (MessageIdentifier* message : kBuiltinMessages)
        s_RegisteredMessages->push_back(message);
}

void UnregisterMessageIdentifiers(void*)
{
    // Frees the list alone. The records are static objects and keep the identifiers they were
    // given.
    VELTO_DELETE(s_RegisteredMessages, MemoryLabel::Permanent);
    // Makes GetRegisteredMessageList fall back to the empty list and lets a later
    // RegisterMessageIdentifiers build a new one.
    s_RegisteredMessages = nullptr;
}
