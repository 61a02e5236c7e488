// Script messages: calling a method by name on every script component of a game object (and of
// its children), as scripts' SendMessage and BroadcastMessage and the plug-in message queue do.
#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;

// True when at least one script component received the call; the value may be null.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
// The game object first, then its children depth-first; stops when the game object is destroyed.
bool BroadcastMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
