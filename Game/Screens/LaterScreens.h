// The screen, sound, label, costume, prize-machine and snapshot classes that gameplay calls. Their
// own work comes later; for now each operation has an empty body that writes a line to the game's
// call log, and each class holds only the fields the built gameplay reads.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Math/Color.h"

namespace Golf
{
struct UIManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<UIManager> instance;
    bool popupBusy = false;
    Ref<VeltoEngine::Animator> hudAnimatorC;
    Ref<VeltoEngine::Animator> adGodAnimator;
    Ref<VeltoEngine::GameObject> adGodPanel;

    void Awake() { instance = this; }
    void OnDestroy();
    void SetUIActive(int32_t element, bool active);
    void OpenPopup(int32_t popup);
    void SetCoinText(int32_t coins);
    void SetBestScoreText();
    void SetScoreText();
    void SetGiftCountText(int32_t count);
    void RefreshLifeIcons();
    void AddLifeIcon();
    void ShowResult();
    void SetPlayModeUI(int32_t mode);
    void AttachBadge(Ref<VeltoEngine::GameObject> parent, float x, float y, float z);
    void TriggerWindHint();
    // Stands for setting the title background image's colour (the image is a UI graphic).
    void SetTitleBackgroundColor(VeltoEngine::Color color);
    // Stands for tinting the play background (a UI graphic).
    void SetBackgroundColor(VeltoEngine::Color color);
    ManagedCoroutine CoTitleBgAlphaOff();
    ManagedCoroutine CoPlayPerfectDwarf();
    ManagedCoroutine CoGetLife();
};

struct SoundManager : VeltoEngine::MonoBehaviour
{
    static inline int32_t gamesThisSession = 0;
    static void PlaySfx(int32_t sound);
    static void PlayBgm(bool restart);
    static void MuteWaterfallSound();
    static void FadeWaterfallSound(bool on);
};

struct LabelManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<LabelManager> instance;
    int32_t giftCount = 0;
    Ref<ManagedString> giftReadyText;
    Ref<ManagedString> rateState;
    int32_t gamesSinceRatePrompt = 0;

    void Awake() { instance = this; }
    void OnDestroy();
    void Init();
};

struct CostumeManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<CostumeManager> instance;
    int32_t currentCostumeId = 0;
    void Awake() { instance = this; }
    void OnDestroy();
    void ApplySavedCostume();
};

struct StoreManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<StoreManager> instance;
    Ref<ManagedString> ownedCostumes;
    void Awake() { instance = this; }
    void OnDestroy();
    Ref<ManagedString> GetOwnedCostumesString() { return ownedCostumes; }
};

struct GotchaManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<GotchaManager> instance;
    int32_t coins = 0;
    void Awake() { instance = this; }
    void OnDestroy();
};

struct ConditionCostumeManager : VeltoEngine::MonoBehaviour
{
    static void CheckCondition(int32_t kind, int32_t value);
};

struct Snapshot : VeltoEngine::MonoBehaviour
{
    float smallScale = 0.5f;
    void ShowBestSnapshot();
    void ShowCapture(float scale);
};
} // namespace Golf
