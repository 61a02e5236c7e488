/*
 * Runs the launch sequence, the settings and credits popups and the lookup of costume pictures by
 * id. The launch coroutine counts the launch, fades the logo in, renews the daily tickets when due
 * and loads the play or tutorial scene, keeping its state in PlayerPrefs. The popup's fades report
 * to plain functions that reach it through instance, so instance has to be set before a fade
 * starts; the functions that end a fade also clear popupBusy on UIManager. Costume pictures must
 * be sorted in Awake before Start records their positions.
 */
#include "Game/Screens/TitleScene.h"
#include "Game/GameUnit.h"

#include <algorithm>
#include <climits>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/GameClock.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/UIManager.h"
#include "Game/Screens/ValueTo.h"
#include "Game/Services/GameServices.h"
#include "ScriptApi/Application/Application.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;
using namespace GameLiterals;
using VeltoEngine::PlayerPrefs;

namespace
{

// CoStartCredit waits the same 0.7 seconds before scrolling, so change both together if the
// credits are to start moving as the fade ends.
constexpr float kFadeTime = 0.7f;
constexpr int32_t kDailyTickets = 5;

// The tween callbacks, made once; they act on the singleton.
void SetSettingsAlpha(float value) { ConfigPopup::instance->settingsGroup->set_alpha(value); }
void SetCreditsAlpha(float value) { ConfigPopup::instance->creditsGroup->set_alpha(value); }
void ReleaseBusy() { UIManager::instance->popupBusy = false; }
void SettingsShown() { ReleaseBusy(); }
// The panel stays active until the fade is over, otherwise it would vanish at once.
void SettingsHidden()
{
    ConfigPopup::instance->settingsPanel->SetActive(false);
    ReleaseBusy();
}
void CreditsShown() { ReleaseBusy(); }
void CreditsHidden()
{
    ReleaseBusy();
    ConfigPopup::instance->creditsPanel->SetActive(false);
}

Ref<VeltoEngine::GameObject> OwnObject(VeltoEngine::MonoBehaviour* self) { return self->get_gameObject(); }
} // namespace

// Returns 0 for a negative count and for INT_MAX, to which 1 cannot be added. Start compares this
// with the raw value to tell a damaged count: 7 equals 7 and is added to, while -3 reads as 0 and
// is replaced by 1.
int32_t TitleSceneManager::ReadLaunchCount()
{
    const int32_t count = PlayerPrefs::GetInt(S(kPrefLaunchCount), 0);
    return count < 0 || count == INT_MAX ? 0 : count;
}

int32_t TitleSceneManager::ReadSavedDay()
{
    const int32_t day = PlayerPrefs::GetInt(S(kPrefSavedDay), -1);
    return day >= 1 && day <= 31 ? day : -1;
}

// The date is one number, year * 10000 + month * 100 + day: 20280229 splits into 2028, 2 and 29,
// and MakeLocal must accept them. A missing value is already -1, so it comes out as -1 either way.
int32_t TitleSceneManager::ReadSavedDate()
{
    const int32_t date = PlayerPrefs::GetInt(S(kPrefSavedDate), -1);
    System::DateTime unused;
    return GameClock::MakeLocal(date / 10000, date / 100 % 100, date % 100, 0, 0, 0, unused) ? date : -1;
}

// A valid full date decides alone, and any different date counts, earlier or later. The day of the
// month is consulted only when no valid full date is saved; its -1 for a missing day equals no
// real day, so that counts as new.
bool TitleSceneManager::IsNewDay(System::DateTime now)
{
    const GameClock::CivilDate today = GameClock::DateOf(now);
    const int32_t date = ReadSavedDate();
    if (date >= 0)
        return date != GameClock::DateNumber(today);
    return ReadSavedDay() != today.day;
}

// Sets the tickets rather than adding to them, so unused ones do not pile up. Both the day and the
// full date are written, so the two readers agree afterwards.
void TitleSceneManager::DailyReset(System::DateTime now)
{
    const GameClock::CivilDate today = GameClock::DateOf(now);
    PlayerPrefs::SetInt(S(kPrefSavedDay), today.day);
    PlayerPrefs::SetInt(S(kPrefSavedDate), GameClock::DateNumber(today));
    PlayerPrefs::SetInt(S(kPrefTickets), kDailyTickets);
}

const char* TitleSceneManager::NextScene(bool played)
{
    return played ? kPlayScene : kTutorialScene;
}

ManagedCoroutine TitleSceneManager::Start()
{
    // An addition, so that players launched at once on one save each count; a damaged count
    // starts again at 1.
    if (ReadLaunchCount() == PlayerPrefs::GetInt(S(kPrefLaunchCount), 0))
        PlayerPrefs::AddInt(S(kPrefLaunchCount), 1);
    else
        PlayerPrefs::SetInt(S(kPrefLaunchCount), 1);
    KUtility::LocalNotification::CancelAll();
    PlayerPrefs::SetInt(S(kPrefLaunchStart), 0);
    // Taken once before the waits, so the day test and the saved date use the same moment even if
    // midnight passes during the logo.
    const System::DateTime now = GameClock::Now();
    co_yield Wait(3.0f);
    while (logoColour.a < 1.0f)
    {
        logoColour.a += 0.05f;
        logoGraphic->set_color(VeltoEngine::Color(logoColour.r, logoColour.g, logoColour.b, logoColour.a));
        co_yield Wait(0.05f);
    }
    co_yield Wait(2.0f);
    afterLogoObject->SetActive(true);
    co_yield Wait(1.0f);
    if (PlayerPrefs::GetInt(S(kPrefFirstPlay), 0) != 0)
    {
        if (IsNewDay(now))
            DailyReset(now);
        PlayerPrefs::SetInt(S(kPrefTitleFaded), 0);
        VeltoEngine::Application::LoadLevelAsync(S(NextScene(true)));
    }
    else
    {
        PlayerPrefs::SetInt(S(kPrefLaunchStart), 1);
        DailyReset(now);
        VeltoEngine::Application::LoadLevelAsync(S(NextScene(false)));
        PlayerPrefs::SetInt(S(kPrefTitleFaded), 0);
    }
}

void ConfigPopup::Awake()
{
    // A second copy removes itself and leaves instance alone. OnDestroy makes the matching test,
    // so the end of that copy does not clear the survivor.
    if (instance && instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    instance = this;
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void ConfigPopup::Start() { startHiddenObject->SetActive(false); }

void ConfigPopup::OnDestroy()
{
    if (instance.Get() == this)
        instance = Ref<ConfigPopup>();
}

void ConfigPopup::ShowSettings()
{
    settingsPanel->SetActive(true);
    ValueTo(OwnObject(this), 0.0f, 1.0f, kFadeTime, ValueTween::EaseType::EaseOutCirc, &SetSettingsAlpha, &SettingsShown);
}

void ConfigPopup::HideSettings()
{
    ValueTo(OwnObject(this), 1.0f, 0.0f, kFadeTime, ValueTween::EaseType::EaseOutCirc, &SetSettingsAlpha, &SettingsHidden);
}

void ConfigPopup::ShowCredits()
{
    creditsPanel->SetActive(true);
    ValueTo(creditsPanel, 0.0f, 1.0f, kFadeTime, ValueTween::EaseType::EaseOutCirc, &SetCreditsAlpha, &CreditsShown);
    StartCredit(1.0f);
}

void ConfigPopup::HideCredits()
{
    ValueTo(OwnObject(this), 1.0f, 0.0f, kFadeTime, ValueTween::EaseType::EaseOutCirc, &SetCreditsAlpha, &CreditsHidden);
    // Stops the scroll so that credits closed early do not call ClosePopup later on.
    if (creditsRoutine)
        StopCoroutine(creditsRoutine);
}

// The scroll view is the source when there is one, so CoStartCredit goes on from wherever the view
// has been moved to; creditsPosition stands in without it.
float ConfigPopup::GetCreditsPosition() { return creditsScroll ? creditsScroll->get_verticalNormalizedPosition() : creditsPosition; }

void ConfigPopup::SetCreditsPosition(float position)
{
    creditsPosition = position;
    if (creditsScroll)
        creditsScroll->set_verticalNormalizedPosition(position);
}

void ConfigPopup::StartCredit(float position)
{
    SetCreditsPosition(position);
    // Two routines at once would both move the view and both call ClosePopup.
    if (creditsRoutine)
        StopCoroutine(creditsRoutine);
    creditsRoutine = StartCoroutine(Ref<ManagedObject>(CoStartCredit().Get()));
}

// Moves towards 0 from either side by 0.001 about thirty times a second, so a tenth of the range
// takes at least 3.3 seconds.
ManagedCoroutine ConfigPopup::CoStartCredit()
{
    co_yield Wait(0.7f);
    for (;;)
    {
        const float p = GetCreditsPosition();
        const float d = p > 0.0f ? -0.001f : 0.001f;
        // Within one step of 0 the position snaps to it. Without this, 0.0005 would step to
        // -0.0005 and back again without end.
        if (p >= -0.001f && p <= 0.001f)
        {
            SetCreditsPosition(0.0f);
            co_yield Wait(1.0f);
            break;
        }
        SetCreditsPosition(p + d);
        co_yield Wait(0.0333333f);
        if (VeltoEngine::Mathf::Approximately(GetCreditsPosition(), 0.1f))
        {
            co_yield Wait(1.0f);
            break;
        }
    }
    // Cleared before ClosePopup, so a HideCredits that follows finds no routine to stop while this
    // one is still finishing.
    creditsRoutine = Ref<VeltoEngine::Coroutine>();
    UIManager::instance->ClosePopup();
}

void ConfigPopup::OnCloseSettings() { UIManager::instance->ClosePopup(); }
void ConfigPopup::OnCloseCredits() { UIManager::instance->ClosePopup(); }
void ConfigPopup::OnCredits() { UIManager::instance->OpenPopup(POPUP_TYPE::CREDITS); }

void ConfigPopup::OnMoreGames()
{
    SoundManager::PlaySfx(Sfx::Tap);
    InterstitialSDK::ShowMoreApps();
}

namespace
{
std::string SpriteName(const Ref<VeltoEngine::Sprite>& sprite)
{
    return Cpp(sprite->get_name());
}

// Ordinal order of the names: the same on every machine, so ids never depend on the locale.
void SortByName(const Ref<System::Array<Ref<VeltoEngine::Sprite>>>& sprites)
{
    if (!sprites)
        return;
    Ref<VeltoEngine::Sprite>* begin = sprites->Elements();
    // Names compare byte by byte, so "10_a" comes before "2_a"; equal names keep their order.
    std::stable_sort(begin, begin + sprites->get_Length(),
                     [](const Ref<VeltoEngine::Sprite>& a, const Ref<VeltoEngine::Sprite>& b) { return SpriteName(a) < SpriteName(b); });
}
} // namespace

void ImageContainerManager::Awake()
{
    SortByName(costumeSprites);
    SortByName(costumePictures);
}

// The id is the text before the first underscore, or the whole name without one: "12_hat" and "12"
// both give 12, "_hat" and an empty name give 0, and "hat_1" returns false with id unchanged.
bool ImageContainerManager::PictureId(const std::string& name, int32_t& id)
{
    const std::string first = name.substr(0, name.find('_'));
    if (first.empty())
    {
        id = 0;
        return true;
    }
    std::optional<int32_t> value = GameTables::ParseInt(first);
    if (!value)
        return false;
    id = *value;
    return true;
}

void ImageContainerManager::Start()
{
    costumePictureMap.clear();
    if (!costumePictures)
        return;
    for (int32_t i = 0; i < costumePictures->get_Length(); ++i)
    {
        int32_t id = 0;
        const std::string name = SpriteName((*costumePictures)[i]);
        if (!PictureId(name, id))
            ManagedRaiseFormat("System", "FormatException", "Costume picture name does not start with an id: '%s'", name.c_str());
        // Positions are stored, not sprites, so the array must not be reordered afterwards. When
        // two names share an id, the one later in the sorted order wins: with "5_a" and "5_b", id
        // 5 gives "5_b".
        costumePictureMap[id] = i;
    }
}

Ref<VeltoEngine::Sprite> ImageContainerManager::GetCostumePicture(int32_t id)
{
    auto found = costumePictureMap.find(id);
    // The map does not follow a change of costumePictures after Start, so the stored position is
    // checked against the current length. An unknown id gives an empty Ref.
    if (found == costumePictureMap.end() || !costumePictures || found->second >= costumePictures->get_Length())
        return Ref<VeltoEngine::Sprite>();
    return (*costumePictures)[found->second];
}

namespace
{
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<TitleSceneManager, MonoBehaviour> s_Title(
    kGameImage, "", "TitleSceneManager", [](ManagedClassBuilder<TitleSceneManager>& c) {
        c.Field("logoGraphic", &TitleSceneManager::logoGraphic)
            .Field("afterLogoObject", &TitleSceneManager::afterLogoObject)
            .Field("logoColour", &TitleSceneManager::logoColour)
            .Method("Start", &TitleSceneManager::Start);
    });
ManagedClassRegistration<ConfigPopup, MonoBehaviour> s_Config(kGameImage, "", "ConfigPopup", [](ManagedClassBuilder<ConfigPopup>& c) {
    c.StaticField("instance", &ConfigPopup::instance)
        .Field("settingsPanel", &ConfigPopup::settingsPanel)
        .Field("settingsGroup", &ConfigPopup::settingsGroup)
        .Field("creditsPanel", &ConfigPopup::creditsPanel)
        .Field("creditsGroup", &ConfigPopup::creditsGroup)
        .Field("creditsScroll", &ConfigPopup::creditsScroll)
        .Field("creditsPosition", &ConfigPopup::creditsPosition)
        .Field("startHiddenObject", &ConfigPopup::startHiddenObject)
        .Field("creditsRoutine", &ConfigPopup::creditsRoutine)
        .Method("get_Instance", &ConfigPopup::get_Instance)
        .Method("Awake", &ConfigPopup::Awake)
        .Method("Start", &ConfigPopup::Start)
        .Method("OnDestroy", &ConfigPopup::OnDestroy)
        .Method("ShowSettings", &ConfigPopup::ShowSettings)
        .Method("HideSettings", &ConfigPopup::HideSettings)
        .Method("ShowCredits", &ConfigPopup::ShowCredits)
        .Method("HideCredits", &ConfigPopup::HideCredits)
        .Method("StartCredit", &ConfigPopup::StartCredit)
        .Method("CoStartCredit", &ConfigPopup::CoStartCredit)
        .Method("OnCloseSettings", &ConfigPopup::OnCloseSettings)
        .Method("OnCloseCredits", &ConfigPopup::OnCloseCredits)
        .Method("OnCredits", &ConfigPopup::OnCredits)
        .Method("OnMoreGames", &ConfigPopup::OnMoreGames);
});
// costumePictureMap is not registered; Start rebuilds it from costumePictures.
ManagedClassRegistration<ImageContainerManager, MonoBehaviour> s_Images(
    kGameImage, "", "ImageContainerManager", [](ManagedClassBuilder<ImageContainerManager>& c) {
        c.Field("costumeSprites", &ImageContainerManager::costumeSprites)
            .Field("costumePictures", &ImageContainerManager::costumePictures)
            .Method("Awake", &ImageContainerManager::Awake)
            .Method("Start", &ImageContainerManager::Start)
            .Method("GetCostumePicture", &ImageContainerManager::GetCostumePicture);
    });
} // namespace

VELTO_GAME_UNIT(TitleScene)
