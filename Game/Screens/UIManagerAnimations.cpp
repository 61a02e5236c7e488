// The screens' timelines: fades, the switch into play and practice mode, the gained life, the
// free-coin roll, the new-best celebration, the continue panel's entry and exit, the input
// unblock after a pop-up, the first start and the menu slides. Waits are scaled time; a wait
// shorter than a frame lasts one frame.
#include "Game/GameScript.h"
#include "Game/Screens/UIManager.h"
#include "Game/GameUnit.h"

#include <string>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/GameManager.h"
#include "Game/Gameplay/StageManager.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/ScreenCalls.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Weather.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Camera/Camera.h"
#include "Runtime/ScriptMath/Mathf.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"

using namespace Golf;

namespace
{
using namespace GameLiterals;
using VeltoEngine::Color;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

void Trigger(const Ref<VeltoEngine::Animator>& animator, const char* name) { animator->SetTrigger(S(name)); }

const char* const kNoWindText = "No wind";
const char* const kWindDirectionTexts[2] = {"Left", "Right"};
std::string PracticeLabel(int32_t ground) { return "PRACTICE " + std::to_string(ground); }
// For ground 12, level 2 and "Left" this gives "PRACTICE 12  WIND 2 Left", with two spaces before
// WIND.
std::string PracticeWindLabel(int32_t ground, int32_t level, const std::string& direction)
{
    return "PRACTICE " + std::to_string(ground) + "  WIND " + std::to_string(level) + " " + direction;
}
} // namespace

// Fades from whatever alpha the graphic has now. From 1.0 it takes about 20 steps of 0.05, roughly
// half a second when frames are shorter than the wait.
ManagedCoroutine UIManager::CoTitleBgAlphaOff()
{
    Color colour = titleBackground->get_color();
    while (colour.a > 0.0f)
    {
        colour.a -= 0.05f;
        titleBackground->set_color(colour);
        co_yield Wait(0.025f);
    }
    // The last subtraction can carry alpha slightly below zero, so it is set to exactly 0 here.
    // Red, green and blue are kept, so the next user only has to raise alpha again.
    colour.a = 0.0f;
    titleBackground->set_color(colour);
}

ManagedCoroutine UIManager::CoSetScoreTextAlpha()
{
    Color colour = scoreText->get_color();
    while (colour.a > 0.0f)
    {
        colour.a -= 0.05f;
        scoreText->set_color(colour);
        co_yield Wait(0.025f);
    }
    // Unlike the title fade, this clears red, green and blue as well. Code that shows the score
    // text again must set the whole colour, because raising alpha alone would give black text.
    scoreText->set_color(Color(0, 0, 0, 0));
}

ManagedCoroutine UIManager::CoSetUIBackgroundAlpha()
{
    Color colour = uiBackground->get_color();
    while (colour.a > 0.0f)
    {
        colour.a -= 0.05f;
        uiBackground->set_color(colour);
        // The wait is twice that of the score text. When practice mode starts both fades together
        // from full alpha, the text is gone after about half a second and the background after
        // about one second.
        co_yield Wait(0.05f);
    }
    uiBackground->set_color(Color(0, 0, 0, 0));
}

ManagedCoroutine UIManager::CoFirstStart()
{
    playerManager->SetAnimTrigger(PlayerTrigger::Enter);
    co_yield Wait(2.0f);
    playerManager->SetAnimTrigger(PlayerTrigger::Normal);
    // A missing play count reads as 0 and counts as a first game. In that case the pop-up opens
    // and firstRun is left as it was; a stored count other than 0 clears it.
    if (VeltoEngine::PlayerPrefs::GetInt(S(kPrefPlayCount), 0) != 0)
        GameManager::firstRun = false;
    else
        OpenPopup(POPUP_TYPE::FIRST_GAME);
}

// Keeps both flags as they are for another 0.1 s, so code that checks them still sees the pop-up
// as open just after this coroutine is started.
ManagedCoroutine UIManager::CoDelay()
{
    co_yield Wait(0.1f);
    gameManager->popupActive = false;
    gameManager->windTutorialOpen = false;
}

// Expects the life to be counted already, since it reads the new total after the first wait. Going
// from 1 to 2 lives plays the third icon (index 2) with lifeGainIcon3, and going from 0 to 1 plays
// the second icon (index 1) with lifeGainIcon2. With another total only the mask fade and the
// rebind happen.
ManagedCoroutine UIManager::CoGetLife()
{
    co_yield Wait(1.6f);
    StartOn(this, CoLifeMask());
    scorePanelAnimator->Rebind();
    const int32_t lives = gameManager->lives;
    if (lives == 2)
        scorePanelAnimator->Play(S(kGainedThirdLife), -1, 0.0f);
    else if (lives == 1)
        scorePanelAnimator->Play(S(kGainedSecondLife), -1, 0.0f);
    else
        co_return;
    co_yield Wait(0.1f);
    if (lives == 2)
    {
        (*lifeIconAnimators)[2]->Play(S(kPlayerNormalState), -1, 0.0f);
        Sound(Sfx::LifeGained);
        StartOn(this, CoLifeScale(lifeGainIcon3));
        // Switching the effect off and on restarts it even when it is still active from an earlier
        // gain; SetActive(true) alone changes nothing on an active object.
        particleManager->lifeGainEffect3->SetActive(false);
        particleManager->lifeGainEffect3->SetActive(true);
    }
    else
    {
        Sound(Sfx::LifeGained);
        (*lifeIconAnimators)[1]->Play(S(kPlayerNormalState), -1, 0.0f);
        StartOn(this, CoLifeScale(lifeGainIcon2));
        particleManager->lifeGainEffect2->SetActive(false);
        particleManager->lifeGainEffect2->SetActive(true);
    }
}

ManagedCoroutine UIManager::CoLifeMask()
{
    Ref<VeltoEngine::GameObject> mask = lifeMask->get_gameObject();
    mask->SetActive(true);
    Color colour = lifeMask->get_color();
    while (colour.a < 0.3f)
    {
        colour.a += 0.025f;
        lifeMask->set_color(colour);
        co_yield Wait(0.03f);
    }
    while (colour.a > 0.0f)
    {
        colour.a -= 0.025f;
        lifeMask->set_color(colour);
        co_yield Wait(0.03f);
    }
    mask->SetActive(false);
    co_yield nullptr;
}

ManagedCoroutine UIManager::CoLifeScale(Ref<VeltoEngine::Transform> heart)
{
    Ref<VeltoEngine::GameObject> object = heart->get_gameObject();
    object->SetActive(true);
    // From 4.4 down to 1 in steps of 0.2 is about 17 steps, or half a second. x and y start equal
    // and shrink together, so the loop needs to test x only.
    Vector3 scale(kLifeGainStartScale, kLifeGainStartScale, 1.0f);
    heart->set_localScale(scale);
    while (scale.x > 1.0f)
    {
        scale.x -= 0.2f;
        scale.y -= 0.2f;
        heart->set_localScale(scale);
        co_yield Wait(0.03f);
    }
    object->SetActive(false);
    co_yield nullptr;
}

// Each run shows one random number and then starts a fresh run of itself with no delay, so the
// roll is a chain of short coroutines. Only the first run, given a positive delay, waits that long
// and triggers the rolling animation; the later ones wait one frame. The chain goes on until
// freeCoinStop is set.
ManagedCoroutine UIManager::CoFreeCoinGetEffect(float delay)
{
    if (delay > 0.0f)
    {
        co_yield Wait(delay);
        Trigger(freeCoinAnimator, kFreeCoinRoll);
    }
    else
        co_yield nullptr;
    // The stop flag is consumed here so that the next roll does not end at once. The real total is
    // read at this moment, so the coins must be credited before the flag is set. popupBusy is
    // released only on this path.
    if (freeCoinStop)
    {
        freeCoinStop = false;
        coinCountText->set_text(S(std::to_string(gameManager->coins)));
        Trigger(freeCoinAnimator, kPlayerNormalState);
        freeCoinObject->SetActive(true);
        popupBusy = false;
        co_return;
    }
    // The upper bound is excluded, so the number shown is between 100 and 200. It is for display
    // only and credits nothing.
    const int32_t shown = VeltoEngine::Random::RandomRangeInt(100, 201);
    coinCountText->set_text(S(std::to_string(shown)));
    StartOn(this, CoFreeCoinGetEffect(0.0f));
}

ManagedCoroutine UIManager::CoSetUIPlayMode()
{
    Sound(Sfx::Whoosh);
    for (int32_t element : {UITYPE::PLAY_HUD_TOP, UITYPE::STAGE_INFO, UITYPE::SCORE_PANEL})
        Element(element)->SetActive(true);
    Trigger(scorePanelAnimator, kHudIn);
    Trigger(hudAnimator, kHudIn);
    Trigger(hudAnimatorC, kHudIn);
    Trigger(playButtonAnimator, kPlayButtonTrigger);
    // The title elements stay active while the triggered animations play, and are switched off
    // only after 1.5 s. Hiding them earlier would cut their way out short.
    co_yield Wait(1.5f);
    for (int32_t element : {UITYPE::TITLE_COMMON, UITYPE::TITLE_MENU, UITYPE::TITLE_A, UITYPE::TITLE_C, UITYPE::STORE_BUTTON})
        Element(element)->SetActive(false);
    Element(UITYPE::PLAY_HUD)->SetActive(true);
    Element(UITYPE::FIRST_PLAY)->SetActive(false);
    Element(UITYPE::TITLE_B)->SetActive(false);
}

// Runs in three beats, at 0, 0.2 and 0.6 s, each with its own whoosh. The wind and the ground are
// read only in the last beat, so the stage must have settled them by then.
ManagedCoroutine UIManager::CoSetUIPracticeMode()
{
    Sound(Sfx::Whoosh);
    Trigger(practiceLeaveAnimatorA, kLeave);
    co_yield Wait(0.2f);
    Sound(Sfx::Whoosh);
    Trigger(practiceLeaveAnimatorB, kLeave);
    co_yield Wait(0.4f);
    Sound(Sfx::Whoosh);
    Trigger(hudAnimatorA, kHudIn);
    Trigger(hudAnimatorB, kHudOut);
    Trigger(scorePanelAnimator, kHudIn);
    Trigger(hudAnimatorC, kHudOut);
    ShowWindSign(true);
    Trigger(hudAnimatorD, kHudOut);
    StartOn(this, CoSetScoreTextAlpha());
    StartOn(this, CoSetUIBackgroundAlpha());
    particleManager->firstEffect->SetActive(false);
    const float force = stageManager->windForce;
    // The force is compared exactly: 50, 75 and 100 are levels 1, 2 and 3. Another value, for
    // example 60, counts as level 0 and gives the no-wind text.
    const int32_t level = force == 50.0f ? 1 : force == 75.0f ? 2 : force == 100.0f ? 3 : 0;
    std::string direction;
    if (level == 0)
        direction = kNoWindText;
    else if (stageManager->windDirection == 1)
        direction = kWindDirectionTexts[1];
    else if (stageManager->windDirection == 0)
        direction = kWindDirectionTexts[0];
    const int32_t ground = stageManager->currentGround;
    practiceLabel->set_text(S(PracticeLabel(ground)));
    practiceWindLabel->set_text(S(PracticeWindLabel(ground, level, direction)));
    practiceLabel->get_gameObject()->SetActive(true);
    // The wind label's text is written in every case, but its object is switched on only when
    // there is a wind to tell about.
    if (direction != kNoWindText)
        practiceWindLabel->get_gameObject()->SetActive(true);
}

ManagedCoroutine UIManager::CoPlayPerfectDwarf()
{
    co_yield Wait(0.6f);
    perfectOverlay->SetActive(true);
    co_yield Wait(0.3f);
    Sound(Sfx::Fanfare);
    Ref<VeltoEngine::Camera> camera = VeltoEngine::Camera::get_main();
    Vector3 position = camera->get_transform()->get_position();
    // The effect is centred on the camera's view but placed at depth 0, because at the camera's
    // own z it would not lie in front of the camera.
    position.z = 0.0f;
    perfectEffectPosition = position;
    Ref<VeltoEngine::GameObject> effect = particleManager->perfectEffect;
    effect->get_transform()->set_position(perfectEffectPosition);
    effect->SetActive(true);
    co_yield Wait(1.5f);
    perfectOverlay->SetActive(false);
    effect->SetActive(false);
}

// Does not raise popupBusy itself. It only clears it, once the entry animation has had its 0.75 s.
ManagedCoroutine UIManager::CoAdGodIn()
{
    adGodAnimator->Play(S(kAppear), -1, 0.0f);
    co_yield Wait(0.75f);
    popupBusy = false;
}

ManagedCoroutine UIManager::CoAdGodOut()
{
    adGodAnimator->Play(S(kLeave), -1, 0.0f);
    co_yield Wait(0.6f);
    adGodPanel->SetActive(false);
    popupBusy = false;
    // Runs on the game manager, so it does not depend on this component staying active. The false
    // marks the exit without a continue; OnContinueVideoSucceeded passes true.
    StartOn(gameManager, gameManager->CoAdGodAppear(false));
}

// Slides the items by offset from where they stand now, so a slide back needs the opposite offset.
// A start at 0 with offset 100 goes through 0, 20, 40, 60, 80 and 100, one stepWait apart. A
// second slide of the same menu is refused while its guard is up, as it would take half-way
// positions for its starts and the items would drift.
ManagedCoroutine UIManager::ExpandMenu(int32_t menu, Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait)
{
    if (!items || items->get_Length() == 0 || MenuGuard(menu))
        co_return;
    popupBusy = true;
    MenuGuard(menu) = true;
    bool done = false;
    const int32_t count = int32_t(items->get_Length());
    Ref<Array<float>> starts = Array<float>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*starts)[i] = (*items)[i]->get_anchoredPosition().y;
    float t = 0.0f;
    for (;;)
    {
        // Tested at the top of the next pass, so the items rest at their targets for one stepWait
        // before the guard and popupBusy are released.
        if (done)
        {
            MenuGuard(menu) = false;
            popupBusy = false;
            co_return;
        }
        // Assumed finished until an item with t below 1 says otherwise.
        done = true;
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<RectTransform> item = (*items)[i];
            const float start = (*starts)[i], target = start + offset;
            Vector2 position = item->get_anchoredPosition();
            position.y = VeltoEngine::Mathf::Lerp(start, target, t);
            if (t < 1.0f)
                done = false;
            else
                position.y = target;
            item->set_anchoredPosition(position);
        }
        t += 0.2f;
        co_yield Wait(stepWait);
    }
}

// The five wrappers only bind a menu, and with it a guard. The number in the name is not the
// menu's id: CoExpandMenu2 drives MENU_1, while CoExpandMenu5 drives MENU_2.
ManagedCoroutine UIManager::CoExpandMenu(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait)
{
    return ExpandMenu(EXPAND_MENU_TYPE::MENU_0, items, offset, stepWait);
}
ManagedCoroutine UIManager::CoExpandMenu2(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait)
{
    return ExpandMenu(EXPAND_MENU_TYPE::MENU_1, items, offset, stepWait);
}
ManagedCoroutine UIManager::CoExpandMenu3(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait)
{
    return ExpandMenu(EXPAND_MENU_TYPE::MENU_3, items, offset, stepWait);
}
ManagedCoroutine UIManager::CoExpandMenu4(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait)
{
    return ExpandMenu(EXPAND_MENU_TYPE::MENU_4, items, offset, stepWait);
}
ManagedCoroutine UIManager::CoExpandMenu5(Ref<Array<Ref<RectTransform>>> items, float offset, float stepWait)
{
    return ExpandMenu(EXPAND_MENU_TYPE::MENU_2, items, offset, stepWait);
}

VELTO_GAME_UNIT(UIManagerAnimations)
