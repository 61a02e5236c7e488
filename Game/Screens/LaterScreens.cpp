#include "Game/Screens/LaterScreens.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameCallLog.h"
#include "Game/GameLiterals.h"

using namespace Golf;

namespace
{
using GameCallLog::Record;
std::string N(int32_t value) { return std::to_string(value); }
std::string B(bool value) { return value ? "true" : "false"; }
} // namespace

void UIManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}
void UIManager::SetUIActive(int32_t element, bool active) { Record("UIManager.SetUIActive(" + N(element) + ", " + B(active) + ")"); }
void UIManager::OpenPopup(int32_t popup) { Record("UIManager.OpenPopup(" + N(popup) + ")"); }
void UIManager::SetCoinText(int32_t coins) { Record("UIManager.SetCoinText(" + N(coins) + ")"); }
void UIManager::SetBestScoreText() { Record("UIManager.SetBestScoreText()"); }
void UIManager::SetScoreText() { Record("UIManager.SetScoreText()"); }
void UIManager::SetGiftCountText(int32_t count) { Record("UIManager.SetGiftCountText(" + N(count) + ")"); }
void UIManager::RefreshLifeIcons() { Record("UIManager.RefreshLifeIcons()"); }
void UIManager::AddLifeIcon() { Record("UIManager.AddLifeIcon()"); }
void UIManager::ShowResult() { Record("UIManager.ShowResult()"); }
void UIManager::SetPlayModeUI(int32_t mode) { Record("UIManager.SetPlayModeUI(" + N(mode) + ")"); }
void UIManager::AttachBadge(Ref<VeltoEngine::GameObject>, float, float, float) { Record("UIManager.AttachBadge()"); }
void UIManager::TriggerWindHint() { Record("UIManager.TriggerWindHint()"); }
void UIManager::SetTitleBackgroundColor(VeltoEngine::Color color) { Record("UIManager.SetTitleBackgroundColor(a=" + std::to_string(color.a) + ")"); }
void UIManager::SetBackgroundColor(VeltoEngine::Color) { Record("UIManager.SetBackgroundColor()"); }
ManagedCoroutine UIManager::CoTitleBgAlphaOff()
{
    Record("UIManager.CoTitleBgAlphaOff()");
    co_return;
}
ManagedCoroutine UIManager::CoPlayPerfectDwarf()
{
    Record("UIManager.CoPlayPerfectDwarf()");
    co_return;
}
ManagedCoroutine UIManager::CoGetLife()
{
    Record("UIManager.CoGetLife()");
    co_return;
}

void SoundManager::PlaySfx(int32_t sound) { Record("SoundManager.PlaySfx(" + N(sound) + ")"); }
void SoundManager::PlayBgm(bool restart) { Record("SoundManager.PlayBgm(" + B(restart) + ")"); }
void SoundManager::MuteWaterfallSound() { Record("SoundManager.MuteWaterfallSound()"); }
void SoundManager::FadeWaterfallSound(bool on) { Record("SoundManager.FadeWaterfallSound(" + B(on) + ")"); }

void LabelManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}
void LabelManager::Init() { Record("LabelManager.Init()"); }
void CostumeManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}
void CostumeManager::ApplySavedCostume() { Record("CostumeManager.ApplySavedCostume()"); }
void StoreManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}
void GotchaManager::OnDestroy()
{
    if (instance.Get() == this)
        instance = nullptr;
}
void ConditionCostumeManager::CheckCondition(int32_t kind, int32_t value)
{
    Record("ConditionCostumeManager.CheckCondition(" + N(kind) + ", " + N(value) + ")");
}
void Snapshot::ShowBestSnapshot() { Record("Snapshot.ShowBestSnapshot()"); }
void Snapshot::ShowCapture(float scale) { Record("Snapshot.ShowCapture(" + std::to_string(scale) + ")"); }

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<UIManager, MonoBehaviour> s_UIManager(kGameImage, "", "UIManager", [](ManagedClassBuilder<UIManager>& c) {
    c.Field("popupBusy", &UIManager::popupBusy)
        .Field("hudAnimatorC", &UIManager::hudAnimatorC)
        .Field("adGodAnimator", &UIManager::adGodAnimator)
        .Field("adGodPanel", &UIManager::adGodPanel)
        .StaticField("instance", &UIManager::instance)
        .Method("Awake", &UIManager::Awake)
        .Method("OnDestroy", &UIManager::OnDestroy);
});
ManagedClassRegistration<SoundManager, MonoBehaviour> s_SoundManager(kGameImage, "", "SoundManager", [](ManagedClassBuilder<SoundManager>& c) {
    c.StaticField("gamesThisSession", &SoundManager::gamesThisSession).Method("PlaySfx", &SoundManager::PlaySfx);
});
ManagedClassRegistration<LabelManager, MonoBehaviour> s_LabelManager(kGameImage, "", "LabelManager", [](ManagedClassBuilder<LabelManager>& c) {
    c.Field("giftCount", &LabelManager::giftCount)
        .Field("giftReadyText", &LabelManager::giftReadyText)
        .Field("rateState", &LabelManager::rateState)
        .Field("gamesSinceRatePrompt", &LabelManager::gamesSinceRatePrompt)
        .StaticField("instance", &LabelManager::instance)
        .Method("Awake", &LabelManager::Awake)
        .Method("OnDestroy", &LabelManager::OnDestroy);
});
ManagedClassRegistration<CostumeManager, MonoBehaviour> s_CostumeManager(kGameImage, "", "CostumeManager", [](ManagedClassBuilder<CostumeManager>& c) {
    c.Field("currentCostumeId", &CostumeManager::currentCostumeId)
        .StaticField("instance", &CostumeManager::instance)
        .Method("Awake", &CostumeManager::Awake)
        .Method("OnDestroy", &CostumeManager::OnDestroy);
});
ManagedClassRegistration<StoreManager, MonoBehaviour> s_StoreManager(kGameImage, "", "StoreManager", [](ManagedClassBuilder<StoreManager>& c) {
    c.Field("ownedCostumes", &StoreManager::ownedCostumes)
        .StaticField("instance", &StoreManager::instance)
        .Method("Awake", &StoreManager::Awake)
        .Method("OnDestroy", &StoreManager::OnDestroy);
});
ManagedClassRegistration<GotchaManager, MonoBehaviour> s_GotchaManager(kGameImage, "", "GotchaManager", [](ManagedClassBuilder<GotchaManager>& c) {
    c.Field("coins", &GotchaManager::coins)
        .StaticField("instance", &GotchaManager::instance)
        .Method("Awake", &GotchaManager::Awake)
        .Method("OnDestroy", &GotchaManager::OnDestroy);
});
ManagedClassRegistration<ConditionCostumeManager, MonoBehaviour> s_Conditions(kGameImage, "", "ConditionCostumeManager",
    [](ManagedClassBuilder<ConditionCostumeManager>& c) { c.Method("CheckCondition", &ConditionCostumeManager::CheckCondition); });
ManagedClassRegistration<Snapshot, MonoBehaviour> s_Snapshot(kGameImage, "", "Snapshot", [](ManagedClassBuilder<Snapshot>& c) {
    c.Field("smallScale", &Snapshot::smallScale);
});
} // namespace

VELTO_GAME_UNIT(LaterScreens)
