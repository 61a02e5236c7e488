// The play scene's round state: score, best, coins and lives, the references to the other
// managers, and the outcome sequences of a hole-in, a coin, a failed shot and the end of a game.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Camera/Camera.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Renderer/Renderer.h"
#include "UI/Core/Image.h"

namespace Golf
{
struct UIManager;
struct StageManager;
struct CloudManager;
struct CameraMovementManager;
struct PlayerManager;
struct BallManager;
struct Snapshot;

struct GameManager : VeltoEngine::MonoBehaviour
{
    static inline Ref<GameManager> instance;
    // Set once per process and again by the screen controller's restarts: the title state.
    static inline bool firstRun = true;

    Ref<VeltoEngine::Transform> cameraTransform;
    Ref<VeltoEngine::GameObject> persistentPrefab;
    Ref<UIManager> uiManager;
    Ref<StageManager> stageManager;
    Ref<CloudManager> cloudManager;
    Ref<CameraMovementManager> cameraMovementManager;
    Ref<PlayerManager> playerManager;
    Ref<BallManager> ballManager;
    Ref<Snapshot> snapshot;
    Ref<System::Array<Ref<VeltoEngine::GameObject>>> screenBounds;
    // The play canvas's full-screen white image, under the HUD, that hides the field's reset.
    Ref<VeltoEngine::UI::Image> shutterImage;
    Ref<VeltoEngine::Animation> holeAnimation;
    Ref<VeltoEngine::Object> holeClip;
    Ref<VeltoEngine::Object> specialHoleClip;
    Ref<VeltoEngine::Animator> labelAnimatorA;
    Ref<VeltoEngine::Animator> labelAnimatorB;
    bool ballReady = false;
    bool windTutorialOpen = false;
    bool popupActive = false;
    bool ballInPlay = false;
    int32_t score = 0;
    int32_t bestScore = 0;
    int32_t coins = 0;
    bool isNewBest = false;
    bool gameActive = false;
    int32_t lives = 2;
    bool lifeAdUsed = false;
    bool gameOverChecking = false;
    Ref<VeltoEngine::Camera> captureCamera;
    Ref<VeltoEngine::RenderTexture> captureTexture;
    bool continueOfferSpent = false;
    float gameOverDelay = 0.0f;
    bool newBestCelebrated = false;

    void Awake();
    void Start();
    void OnDestroy();
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    void OnHoleIn();
    void GetCoin();
    ManagedCoroutine CoGameOverCheck();
    ManagedCoroutine CoGameOverCheck(float delay);
    ManagedCoroutine CoAdGodAppear(bool accepted);
    ManagedCoroutine CoRetry();
    ManagedCoroutine CoShutter();
    ManagedCoroutine CoGameOver(float delay);
    ManagedCoroutine CoRenewScoreLabel();
    ManagedCoroutine CoCameraShake();
    void CameraShake();
    ManagedCoroutine CoSetLabel(bool show, int32_t kind);
    void ReloadGameScene();
    void AddCoins(int32_t amount);
    void SetGiftCountText(int32_t count);
    void SaveStageState();
    void AttachBadge(Ref<VeltoEngine::GameObject> parent, float x, float y, float z);
    void PlaceScreenBounds();
    void InitClipshare();
    void CreateCaptureTexture();

private:
    ManagedCoroutine GameOverCheck(bool water, float delay);
    void SaveRound();
};
} // namespace Golf
