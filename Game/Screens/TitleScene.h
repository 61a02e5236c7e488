// The title scene and the settings pop-up: TitleSceneManager counts the launch, fades the logo in,
// hands out the daily practice tickets and loads the next scene; ConfigPopup is the persistent
// singleton behind the settings (13) and credits (14) pop-ups, faded by value tweens, with the
// credits scrolling by themselves; ImageContainerManager holds the costume sprites by id.
#pragma once

#include "Game/Gameplay/ScreenRefs.h"
#include <map>
#include <string>

#include "Platform/Managed/ManagedCorlib.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/ScriptMath/Color.h"
#include "ScriptApi/Sprite/Sprite.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Core/Graphic.h"

namespace Golf
{
struct TitleSceneManager : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::UI::Graphic> logoGraphic;
    Ref<VeltoEngine::GameObject> afterLogoObject;
    VeltoEngine::Color logoColour = VeltoEngine::Color(1, 1, 1, 0);

    ManagedCoroutine Start();

    // The preferences as the title reads them; a stored value of the wrong type or out of range
    // reads as the default.
    static int32_t ReadLaunchCount();
    static int32_t ReadSavedDay();
    static int32_t ReadSavedDate();
    // Whether today is a new day for the tickets: the whole stored date when there is one, else the
    // day of the month alone (a preference written before the date was stored).
    static bool IsNewDay(System::DateTime now);
    static void DailyReset(System::DateTime now);
    // The scene a launch goes on to; a launch that never reached the play scene goes to the tutorial.
    static const char* NextScene(bool played);
};

struct ConfigPopup : VeltoEngine::MonoBehaviour
{
    static inline Ref<ConfigPopup> instance;
    Ref<VeltoEngine::GameObject> settingsPanel;
    Ref<VeltoEngine::CanvasGroup> settingsGroup;
    Ref<VeltoEngine::GameObject> creditsPanel;
    Ref<VeltoEngine::CanvasGroup> creditsGroup;
    Ref<VeltoEngine::UI::ScrollRect> creditsScroll;
    // The vertical normalised position (1 = top) when no scroll view is set.
    float creditsPosition = 1.0f;
    Ref<VeltoEngine::GameObject> startHiddenObject;
    Ref<VeltoEngine::Coroutine> creditsRoutine;

    static Ref<ConfigPopup> get_Instance() { return instance; }
    void Awake();
    void Start();
    void OnDestroy();
    void ShowSettings();
    void HideSettings();
    void ShowCredits();
    void HideCredits();
    void StartCredit(float position);
    ManagedCoroutine CoStartCredit();
    void OnCloseSettings();
    void OnCloseCredits();
    void OnCredits();
    void OnMoreGames();

    // The credits' vertical normalised position, through the scroll view when there is one.
    float GetCreditsPosition();
    void SetCreditsPosition(float position);
};

struct ImageContainerManager : VeltoEngine::MonoBehaviour
{
    Ref<System::Array<Ref<VeltoEngine::Sprite>>> costumeSprites;
    Ref<System::Array<Ref<VeltoEngine::Sprite>>> costumePictures;
    // Costume id -> position in costumePictures (the array keeps the sprites alive).
    std::map<int32_t, int32_t> costumePictureMap;

    void Awake();
    void Start();
    // The picture of a costume id, or null.
    Ref<VeltoEngine::Sprite> GetCostumePicture(int32_t id);
    // The id a picture's name starts with (before the first '_'; empty counts as 0), or nothing
    // when that part is not a number.
    static bool PictureId(const std::string& name, int32_t& id);
};
} // namespace Golf
