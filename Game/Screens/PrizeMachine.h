// The prize machine: a weighted draw of one costume for 500 coins, the coins kept and saved while
// in its scene, and the costume recorded as owned and, on the wear button, as worn.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Material/Material.h"

namespace VeltoEngine::UI
{
struct Text;
struct Image;
}
namespace Golf
{
// Candidates with integer weights, each holding the run of integers start .. start + weight; the
// next run starts at the last one's end, so a draw below the total hits exactly one weight's share.
struct ProbabilityGenerator : ManagedObject
{
    // (id, start, end) triples.
    Ref<System::Array<int32_t>> entries;
    int32_t count = 0;
    int32_t total = 0;

    void Clear();
    // weight x 100 rounded half away from zero; System.OverflowException out of the int32 range,
    // System.ArgumentException when negative.
    void Add(int32_t id, float weight);
    // The id whose run holds a roll in [0, total); -1 with no weight at all.
    int32_t Draw();
    int32_t DrawWith(int32_t roll);
};

struct ProbabilityGotchaManager : VeltoEngine::MonoBehaviour
{
    Ref<ProbabilityGenerator> generator;
    // Whether the weights came from a loaded costume table.
    bool weightsLoaded = false;

    ProbabilityGotchaManager();
    void Start() { LoadWeights(); }
    void LoadWeights();
    // Loads the weights first when they were not read from a loaded table yet.
    int32_t Draw();
};

struct GotchaManager : VeltoEngine::MonoBehaviour
{
    static constexpr int32_t kPrice = 500;
    // The analytics value of a shared prize.
    static constexpr int32_t kPrizeShareEvent = 3;

    int32_t drawnCostumeId = 0;
    int32_t coins = 0;
    Ref<VeltoEngine::Animator> mainAnimator;
    Ref<VeltoEngine::Animator> secondAnimator;
    Ref<VeltoEngine::Animator> thirdAnimator;
    Ref<VeltoEngine::GameObject> resultPanel;
    Ref<System::Array<Ref<VeltoEngine::Texture>>> capsuleTextures;
    Ref<VeltoEngine::Material> capsuleMaterial;
    Ref<VeltoEngine::GameObject> drawButton;
    Ref<VeltoEngine::GameObject> drawAgainButton;
    Ref<VeltoEngine::Component> costumeImage;
    Ref<VeltoEngine::Component> nameText;
    Ref<VeltoEngine::Component> coinsText;
    Ref<VeltoEngine::GameObject> particleRoot;
    Ref<VeltoEngine::GameObject> newBadge;
    Ref<VeltoEngine::GameObject> drawHint;
    Ref<VeltoEngine::GameObject> celebration1;
    Ref<VeltoEngine::GameObject> celebration2;
    float zoomStepWait = 0.02f;
    float zoomStep = 0.05f;
    float zoomTargetSize = 3.0f;
    float zoomTargetSize16x9 = 3.0f;
    float zoomTargetSize4x3 = 3.5f;
    bool isNewCostume = false;
    bool isDrawing = false;
    static inline Ref<GotchaManager> instance;

    void Awake();
    void OnDestroy();
    void Start();
    void Update();
    void Draw();
    void OnDrawAnimationEnd();
    ManagedCoroutine ZoomInCamera(float stepWait);
    void StartZoom();
    ManagedCoroutine ShowDwarfCelebrationWithDelay(float delay);
    void ReturnToGame();
    void SaveAndReturn();
    void DrawAgain();
    void ShareResult();
    void ShowResult();
    void HideResult();
    void ClearParticles();
    void SetCoins(int32_t value);
    void RefreshCoinsDisplay();
    void ShowDrawnCostume(int32_t id);

    static bool IsOwnedInSave(int32_t id);
    static bool RecordOwned(int32_t id);
    static bool SaveDrawResult(int32_t id);
    static int32_t GetCapsuleRank(int32_t id);
};

// The character of the prize-machine scene: its clips' events start the zoom and play the
// machine's sound.
struct GotchaDwarf : VeltoEngine::MonoBehaviour
{
    Ref<GotchaManager> gotchaManager;

    void StartZoom() { gotchaManager->StartZoom(); }
    void PlayMachineSound();
};
} // namespace Golf
