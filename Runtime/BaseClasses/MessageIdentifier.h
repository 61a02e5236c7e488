// MessageIdentifier: the static record of one engine message, the built-in messages and the
// process-wide list of registered records.
#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

struct MessageIdentifier
{
    enum Options
    {
        kNoOptions = 0,
        // May be delivered through a class's general handler (to script components).
        kSendToScripts = 1,
        // Left out of the message table; the record keeps identifier -1.
        kExcludeFromMessageTable = 2,
        // Not delivered to a disabled script component.
        kDontSendToDisabled = 4,
    };

    const char* messageName;
    // The script-side parameter type, or null when the parameter kind says it all.
    const char* scriptParameterName;
    // Dense identifier given at engine start; -1 until then.
    int32_t messageID;
    int32_t parameterType;
    int32_t options;

    constexpr MessageIdentifier(const char* name, int32_t parameter, const char* scriptParameter, int32_t messageOptions)
        : messageName(name), scriptParameterName(scriptParameter), messageID(-1), parameterType(parameter),
          options(messageOptions)
    {
    }
    constexpr MessageIdentifier(const char* name, int32_t parameter, int32_t messageOptions)
        : MessageIdentifier(name, parameter, nullptr, messageOptions)
    {
    }

    bool HasOption(int32_t option) const { return (options & option) != 0; }
};

// The built-in messages. Senders pass the record; its address identifies the message.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnCollisionEnter2D;
extern MessageIdentifier kOnCollisionExit2D;
extern MessageIdentifier kOnCollisionStay2D;
extern MessageIdentifier kOnTriggerEnter2D;
extern MessageIdentifier kOnTriggerExit2D;
extern MessageIdentifier kOnTriggerStay2D;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnBeforeTransformParentChanged;
extern MessageIdentifier kOnTransformParentChanged;
extern MessageIdentifier kOnTransformChildrenChanged;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnDestroyedComponent;
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnDidRemoveComponent;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnWillRenderObject;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnTerrainChanged;
extern MessageIdentifier kOnDidModifyAnimatorController;
extern MessageIdentifier kOnDidModifyMotion;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnDidModifyAvatar;
extern MessageIdentifier kOnRectTransformRemoved;
extern MessageIdentifier kOnDidModifyAudioMixer;
extern MessageIdentifier kOnChangeAudioMixerFloat;
extern MessageIdentifier kOnChangeAudioMixerMute;
extern MessageIdentifier kOnChangeAudioMixerSolo;
extern MessageIdentifier kOnChangeAudioMixerBypassGroupEffects;
extern MessageIdentifier kOnChangeAudioMixerBypassSingleEffect;
extern MessageIdentifier kOnRectTransformDimensionsChange;
extern MessageIdentifier kOnMovieEvent;
extern MessageIdentifier kOnCanvasGroupChanged;
extern MessageIdentifier kOnCanvasHierarchyChanged;

enum { kBuiltinMessageCount = 66 };

typedef dynamic_array<MessageIdentifier*> RegisteredMessageList;

// The records in registration order; filled by the static set-up step below.
RegisteredMessageList& GetRegisteredMessageList();
// The built-in record at registration position i (0-65).
MessageIdentifier& GetBuiltinMessage(int index);

// Registers the static set-up step that appends the built-in records (run before main).
void RegisterBuiltinMessages();
// The set-up step and its clean-up; the step does nothing when the records are already listed.
void RegisterMessageIdentifiers(void* userData);
void UnregisterMessageIdentifiers(void* userData);
