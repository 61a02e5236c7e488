#include "Game/Services/InterstitialManager.h"
#include "Game/GameUnit.h"

#include <memory>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/LocalNotification.h"
#include "Game/Services/ServiceSupport.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Services/InterstitialKitFake.h"
#include "ScriptApi/Application/Application.h"

using namespace Golf;
using namespace Golf::ServiceSupport;

namespace
{
namespace Kit = InterstitialKitFake;

// One ShowInterstitial: the location and its four one-shot handlers, each removing only itself.
struct Request
{
    std::string location;
    // Subscription numbers, filled in as each handler is attached; the handler reads its own
    // number to remove itself.
    int shouldDisplay = 0, dismissed = 0, failed = 0, cached = 0;
};

// Each handler holds the shared request, so it lives on after ShowInterstitial returns, until the
// last handler holding it is gone. Any of the three events takes the indicator down.
void Subscribe(const std::shared_ptr<Request>& request)
{
    request->shouldDisplay = Kit::ShouldDisplayInterstitial().Subscribe([request](const std::string& location, bool&) {
        // Answers yes: the display flag stays as it is.
        Kit::ShouldDisplayInterstitial().Unsubscribe(request->shouldDisplay);
        Log("Interstitial should display: " + location);
        KUtility::Preloader::Hide();
    });
    request->dismissed = Kit::DidDismissInterstitial().Subscribe([request](const std::string& location) {
        Kit::DidDismissInterstitial().Unsubscribe(request->dismissed);
        Log("Interstitial dismissed: " + location);
        KUtility::Preloader::Hide();
    });
    request->failed = Kit::DidFailToLoadInterstitial().Subscribe([request](const std::string& location, int error) {
        Kit::DidFailToLoadInterstitial().Unsubscribe(request->failed);
        Log("Interstitial failed to load: " + location + " error " + std::to_string(error));
        KUtility::Preloader::Hide();
    });
}

// The event-system class of the UI library, when its image is loaded.
ManagedClass* EventSystemClass()
{
    // Looked up by name at each call, so this code does not depend on the UI library being
    // present; null means there is nothing to pause.
    ManagedImage* image = ManagedImageFind("VeltoEngine.UI");
    return image ? ManagedClassFromName(image, "VeltoEngine.EventSystems", "EventSystem") : nullptr;
}
} // namespace

void InterstitialManager::Awake()
{
    // A second manager, such as one from a scene loaded again, destroys its whole object and
    // leaves Instance with the first.
    if (Instance && Instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    Instance = this;
    VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void InterstitialManager::Start() { StartOn(this, Init_Locations(0.5f)); }

void InterstitialManager::OnDestroy()
{
    // A destroyed duplicate also comes through here and must not clear the reference to the
    // manager that stays.
    if (Instance.Get() == this)
        Instance = nullptr;
}

ManagedCoroutine InterstitialManager::Init_Locations(float delay)
{
    // Everything below runs only when the coroutine resumes after the delay.
    co_yield Ref<ManagedObject>(ManagedNew<VeltoEngine::WaitForSeconds>(delay).Get());
    // Without a configured array only the caching of locations is skipped; the more-apps page and
    // the options are still set.
    if (locations)
        for (int32_t i = 0; i < locations->get_Length(); ++i)
            Kit::CacheInterstitial(Kit::LocationFromName(Cpp(locations->Elements()[i])));
    Kit::CacheMoreApps(kMoreAppsLocation);
    Kit::SetAutoCacheAds(true);
    Kit::SetShouldRequestInterstitialsInFirstSession(true);
    Kit::SetShouldPrefetchVideoContent(true);
    Kit::SetShouldDisplayLoadingViewForMoreApps(true);
}

void InterstitialManager::ShowInterstitial(Ref<ManagedString> locationName)
{
    // The indicator goes up before any handler is attached or advertisement shown. If it came
    // later, an event raised at once would hide it first and leave it showing.
    KUtility::Preloader::Show(nullptr, nullptr);
    auto request = std::make_shared<Request>();
    Subscribe(request);
    // May be set after Subscribe, because those handlers use only the location passed to them. The
    // cache handler below does read it and is attached later.
    request->location = Kit::LocationFromName(Cpp(locationName));
    const bool cached = Kit::HasInterstitial(request->location);
    Log(std::string("Interstitial cached: ") + (cached ? "True" : "False"));
    if (cached)
    {
        Kit::ShowInterstitial(request->location);
        return;
    }
    // The kit's auto-cache and the start-up caching bring the content; any later cache shows it.
    request->cached = Kit::DidCacheInterstitial().Subscribe([request](const std::string&) {
        Kit::DidCacheInterstitial().Unsubscribe(request->cached);
        Kit::ShowInterstitial(request->location);
    });
}

void InterstitialManager::OnApplicationFocus(bool focused)
{
    if (!focused)
        return;
    GameManager* game = GameManager::instance.Get();
    if (UIManager* ui = game ? game->uiManager.Get() : nullptr)
    {
        const int32_t popup = ui->currentPopup;
        // With no pop-up open and currentPopup at 5, for example, time runs at 1 again. Values 0,
        // 3 and 9 leave the scale as it is, and so does an open pop-up.
        if (!ui->popupOpen && popup != 0 && popup != 3 && popup != 9)
            VeltoEngine::Time::set_timeScale(1.0f);
    }
    // Runs on every gain of focus, even when no game manager or UI manager exists.
    SetEventSystemsPaused(false);
}

void InterstitialManager::SetEventSystemsPaused(bool paused)
{
    ManagedClass* eventSystem = EventSystemClass();
    if (!eventSystem)
        return;
    Ref<System::Array<Ref<VeltoEngine::Object>>> found =
        VeltoEngine::Object::FindObjectsOfType(Ref<System::Type>(static_cast<System::Type*>(ManagedClassGetSystemType(eventSystem))));
    // An absent result ends the call, and empty entries are skipped in the loop below.
    if (!found)
        return;
    for (int32_t i = 0; i < found->get_Length(); ++i)
        if (VeltoEngine::Object* object = found->Elements()[i].Get())
            static_cast<VeltoEngine::Behaviour*>(object)->set_enabled(!paused);
}

// Uses the same location name as the more-apps page, but caches an interstitial for it, not the
// page.
void InterstitialSDK::CacheInterstitial() { Kit::CacheInterstitial(InterstitialManager::kMoreAppsLocation); }
void InterstitialSDK::ShowMoreApps() { Kit::ShowMoreApps(InterstitialManager::kMoreAppsLocation); }

namespace
{
using GameLiterals::kGameImage;
ManagedClassRegistration<InterstitialManager, VeltoEngine::MonoBehaviour> s_Interstitials(
    kGameImage, "", "InterstitialManager", [](ManagedClassBuilder<InterstitialManager>& c) {
        c.Field("locations", &InterstitialManager::locations)
            .StaticField("Instance", &InterstitialManager::Instance)
            .Method("Awake", &InterstitialManager::Awake)
            .Method("Start", &InterstitialManager::Start)
            .Method("OnDestroy", &InterstitialManager::OnDestroy)
            .Method("OnApplicationFocus", &InterstitialManager::OnApplicationFocus)
            .Method("Init_Locations", &InterstitialManager::Init_Locations)
            .Method("ShowInterstitial", &InterstitialManager::ShowInterstitial)
            .Method("SetEventSystemsPaused", &InterstitialManager::SetEventSystemsPaused);
    });
ManagedClassRegistration<InterstitialSDK> s_InterstitialSDK(kGameImage, "", "InterstitialSDK", [](auto& c) {
    c.Method("CacheInterstitial", &InterstitialSDK::CacheInterstitial).Method("ShowMoreApps", &InterstitialSDK::ShowMoreApps);
});
} // namespace

VELTO_GAME_UNIT(InterstitialManager)
