// What the glue's files share beyond the public glue: the queue's mutex that guards all shared
// state, the player image slot, and script strings from the platform's optional texts.
#pragma once

#include <optional>
#include <string>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GameNetwork/GameNetworkGlue.h"

Mutex& GameCenterMutex();
void SetPlayerImage(ScriptingObjectPtr image);
ScriptingObjectPtr PlayerImage();
// Null for an absent text.
ScriptingStringPtr NewScriptString(const std::optional<std::string>& text);
void ResetGameNetworkOperationsForTests();
