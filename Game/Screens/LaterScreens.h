// The screen classes that gameplay calls (screens, sound, costumes, labels, prize machine,
// snapshot, store, costume pop-up), in one include.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Color.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/Costumes.h"
#include "Game/Screens/LabelManager.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/Snapshot.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/CostumeGetPopup.h"
