/*
 * Announces a costume, from setting its id to closing the panel. SetCostume stores the id and
 * fills in the name and picture; the static Show then forwards to the Instance that Awake
 * registered, where ShowNow adds the condition, unlocks the costume and starts the animation,
 * particles and sound. Show takes no id, so SetCostume has to come first. Hide only triggers the
 * closing animation and stops the particles, and HidePanel switches the panel off. The
 * registration at the end makes the class known to the engine by name.
 */
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/GameUnit.h"

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/TitleScene.h"
#include "Game/Screens/UIManager.h"
#include "Game/Services/ShareManager.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/Sprite/Sprite.h"
#include "UI/Core/Image.h"
#include "UI/Core/Text.h"

using namespace Golf;

namespace
{
// SetTrigger finds the animator's parameters by these texts, so they must match the names in the
// animator controller.
constexpr const char* kShowTrigger = "PopupShow";
constexpr const char* kHideTrigger = "PopupHide";
constexpr const char* kShareMessageFormat = "I got the {0} costume in golf!";


std::string Filled(const std::string& format, const std::string& value)
{
    std::string out = format;
    const size_t at = out.find("{0}");
    if (at != std::string::npos)
        out.replace(at, 3, value);
    return out;
}

// The active particle systems under the root, in order.
Ref<System::Collections::Generic::List<Ref<VeltoEngine::ParticleSystem>>> Particles(const Ref<VeltoEngine::GameObject>& root)
{
    auto systems = ManagedNew<System::Collections::Generic::List<Ref<VeltoEngine::ParticleSystem>>>();
    // Without a root the list is empty and not null, so callers can loop over it unchecked.
    if (root)
        root->GetComponentsInChildren(false, systems);
    return systems;
}
} // namespace

void CostumeGetPopup::Awake()
{
    // A second pop-up removes its own object and leaves the first in place. The return is needed
    // because Destroy takes effect later, and the code below would otherwise replace Instance.
    if (Instance && Instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    Instance = this;
    // Only a root object survives the scene: one inside a scene's canvas would keep that canvas
    // and, through its references, the whole scene alive.
    if (!get_transform()->get_parent())
        VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void CostumeGetPopup::OnDestroy()
{
    // A duplicate that is being destroyed must not clear the reference to the surviving pop-up.
    if (Instance.Get() == this)
        Instance = nullptr;
}

void CostumeGetPopup::SetCostume(int32_t id)
{
    costumeId = id;
    // The round's tests read the announcements from the call log.
    GameCallLog::Record("CostumeGetPopup.SetCostume(" + std::to_string(id) + ")");
    if (nameText)
        nameText->set_text(S(StoreManager::CostumeName(id)));
    // When the id has no sprite, the picture shown before stays.
    if (costumeImage)
        if (Ref<VeltoEngine::Sprite> sprite = CostumeSprite(id))
            costumeImage->set_sprite(sprite);
}

Ref<VeltoEngine::Sprite> CostumeGetPopup::CostumeSprite(int32_t id)
{
    DontDestroyManager* root = DontDestroyManager::instance.Get();
    Ref<System::Array<Ref<VeltoEngine::Sprite>>> sprites = root && root->imageContainer ? root->imageContainer->costumeSprites : nullptr;
    // The null check comes first because the length is read from the array. With eight sprites,
    // ids 0 to 7 are valid and 8 gives null.
    if (!sprites || id < 0 || id >= sprites->get_Length())
        return nullptr;
    return (*sprites)[id];
}

std::string CostumeGetPopup::ShareMessage(int32_t id) { return Filled(kShareMessageFormat, StoreManager::CostumeName(id)); }

std::string CostumeGetPopup::BuildConditionText(int32_t id)
{
    const int32_t row = StoreManager::SingleCondition(id);
    if (row < 0)
    {
        VeltoEngine::Debug::LogError(S("Costume " + std::to_string(id) + " has no single unlock condition to describe"));
        return std::string();
    }
    return StoreManager::ConditionDescription(row, true);
}

void CostumeGetPopup::Show()
{
    if (!Instance)
    {
        VeltoEngine::Debug::LogError(S("There is no costume pop-up to show"));
        return;
    }
    Instance->ShowNow();
}

void CostumeGetPopup::ShowNow()
{
    if (conditionText)
        conditionText->set_text(S(BuildConditionText(costumeId)));
    // Without a store the pop-up still appears, but nothing is unlocked here.
    if (StoreManager::instance)
        StoreManager::instance->UnlockCostume(costumeId);
    Ref<VeltoEngine::GameObject> panel = popupPanel->get_gameObject();
    // The panel is switched on before the particles are collected, since Particles leaves out
    // inactive systems.
    panel->SetActive(true);
    // The last sibling is drawn on top. Both transforms are moved because the panel need not be a
    // child of this object.
    get_transform()->SetAsLastSibling();
    popupPanel->get_transform()->SetAsLastSibling();
    if (animator)
        animator->SetTrigger(S(kShowTrigger));
    auto systems = Particles(particleRoot);
    // Stop, Clear and Play restart each system from empty, even if an earlier showing is still
    // running. The false keeps each call to one system, as the list already holds the children.
    for (int32_t i = 0; i < systems->get_Count(); ++i)
    {
        (*systems)[i]->Stop(false);
        (*systems)[i]->Clear(false);
        (*systems)[i]->Play(false);
    }
    SoundManager::PlaySfx(Sfx::Fanfare);
}

void CostumeGetPopup::Hide()
{
    // With no pop-up this returns silently, where Show logs an error.
    if (!Instance)
        return;
    if (Instance->animator)
        Instance->animator->SetTrigger(S(kHideTrigger));
    // There is no Clear here, so particles already in the air live out their time.
    auto systems = Particles(Instance->particleRoot);
    for (int32_t i = 0; i < systems->get_Count(); ++i)
        (*systems)[i]->Stop(false);
}

void CostumeGetPopup::HidePanel() { popupPanel->get_gameObject()->SetActive(false); }

ManagedCoroutine CostumeGetPopup::CoShow(float delay)
{
    // Instance and its costume id are read after the wait, so a SetCostume during the delay
    // changes what is shown.
    co_yield Wait(delay);
    Show();
}

void CostumeGetPopup::OnShareButton()
{
    VeltoEngine::Debug::Log(S("Costume pop-up: share"));
    ShareManager::ShowNativeSharePopupWithImage(S(kShareTitle), S(ShareMessage(costumeId)));
}

void CostumeGetPopup::OnCloseButton()
{
    VeltoEngine::Debug::Log(S("Costume pop-up: close"));
    // Closing goes through the UI manager and not straight to Hide, so the game instance and its
    // UI manager must be set.
    GameManager::instance->uiManager->ClosePopup();
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
// The strings are the names the engine knows these members by, so renaming a C++ member must leave
// its string alone.
ManagedClassRegistration<CostumeGetPopup, MonoBehaviour> s_CostumeGetPopup(kGameImage, "", "CostumeGetPopup",
    [](ManagedClassBuilder<CostumeGetPopup>& c) {
        c.Field("popupPanel", &CostumeGetPopup::popupPanel)
            .Field("animator", &CostumeGetPopup::animator)
            .Field("nameText", &CostumeGetPopup::nameText)
            .Field("conditionText", &CostumeGetPopup::conditionText)
            .Field("costumeImage", &CostumeGetPopup::costumeImage)
            .Field("particleRoot", &CostumeGetPopup::particleRoot)
            .Field("costumeId", &CostumeGetPopup::costumeId)
            .StaticField("Instance", &CostumeGetPopup::Instance)
            .Method("Awake", &CostumeGetPopup::Awake)
            .Method("Start", &CostumeGetPopup::Start)
            .Method("OnDestroy", &CostumeGetPopup::OnDestroy)
            .Method("get_costumeId", &CostumeGetPopup::get_costumeId)
            .Method("set_costumeId", &CostumeGetPopup::set_costumeId)
            .Method("SetCostume", &CostumeGetPopup::SetCostume)
            .Method("Show", &CostumeGetPopup::Show)
            .Method("Hide", &CostumeGetPopup::Hide)
            .Method("HidePanel", &CostumeGetPopup::HidePanel)
            .Method("CoShow", &CostumeGetPopup::CoShow)
            .Method("OnShareButton", &CostumeGetPopup::OnShareButton)
            .Method("OnCloseButton", &CostumeGetPopup::OnCloseButton);
    });
} // namespace

VELTO_GAME_UNIT(CostumeGetPopup)
