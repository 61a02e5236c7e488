// The pop-up that announces a newly obtained costume: its name, sprite and unlock condition, with
// particles while it shows. Showing it records the costume in the store's owned list. One instance
// survives scene loads.
#pragma once

#include <string>

#include "Runtime/Mono/EngineScriptClasses.h"

namespace VeltoEngine
{
struct Sprite;
}
namespace VeltoEngine::UI
{
struct Text;
struct Image;
} // namespace VeltoEngine::UI
namespace Golf
{
struct CostumeGetPopup : VeltoEngine::MonoBehaviour
{
    Ref<VeltoEngine::Component> popupPanel;
    Ref<VeltoEngine::Animator> animator;
    Ref<VeltoEngine::UI::Text> nameText;
    Ref<VeltoEngine::UI::Text> conditionText;
    Ref<VeltoEngine::UI::Image> costumeImage;
    Ref<VeltoEngine::GameObject> particleRoot;
    int32_t costumeId = 0;
    static inline Ref<CostumeGetPopup> Instance;

    void Awake();
    void Start() { SetCostume(0); }
    void OnDestroy();
    int32_t get_costumeId() { return costumeId; }
    void SetCostume(int32_t id);
    void set_costumeId(int32_t id) { SetCostume(id); }
    static void Show();
    static void Hide();
    void HidePanel();
    ManagedCoroutine CoShow(float delay);
    void OnShareButton();
    void OnCloseButton();

    // The costume's unlock-condition row's description with all three values; empty (logged) when
    // the costume's condition is not one number.
    static std::string BuildConditionText(int32_t id);
    // The share's title and its message about a costume, which the prize machine shares too.
    static constexpr const char* kShareTitle = "Golf";
    static std::string ShareMessage(int32_t id);
    // The costume's sprite in the persistent root's image container; null when there is none.
    static Ref<VeltoEngine::Sprite> CostumeSprite(int32_t id);

private:
    void ShowNow();
};
} // namespace Golf
