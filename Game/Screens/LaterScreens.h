// The label, costume, prize-machine and snapshot classes that gameplay calls. Their
// own work comes later; for now each operation has an empty body that writes a line to the game's
// call log, and each class holds only the fields the built gameplay reads.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Math/Color.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/Costumes.h"
#include "Game/Screens/LabelManager.h"
#include "Game/Screens/PrizeMachine.h"

namespace Golf
{
struct StoreManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<StoreManager> instance;
    Ref<ManagedString> ownedCostumes;
    void Awake() { instance = this; }
    void OnDestroy();
    Ref<ManagedString> GetOwnedCostumesString() { return ownedCostumes; }
};

struct Snapshot : VeltoEngine::MonoBehaviour
{
    float smallScale = 0.5f;
    void ShowBestSnapshot();
    void ShowCapture(float scale);
};
} // namespace Golf
