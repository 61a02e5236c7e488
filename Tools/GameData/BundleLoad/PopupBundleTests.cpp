// The pop-ups of the written golf bundle over the screens they open on, in the running player: for
// each pop-up on each screen, no visible element of the screen is drawn after its panel (so over it)
// where the panel lies, its buttons lie inside the panel, and a press at the centre and at each
// corner of each button reaches that button; a press on START's badge reaches START. Draw order is the canvases' own: root canvases by
// sorting order, each one's graphics by the depths of its renderer list. The home, play, result and
// practice screens, the tutorial, the prize machine and the title's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Classes/DisplayLink.h"
#include "Classes/VeltoAppController.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/Gameplay/TutorialNumbers.h"
#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Screens/CostumeGetPopup.h"
#include "Game/Screens/PrizeMachine.h"
#include "Game/Screens/Snapshot.h"
#include "Game/Screens/StoreManager.h"
#include "Game/Screens/TitleScene.h"
#include "Game/Screens/UIButtonRelay.h"
#include "Game/Screens/WBManager.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Canvas/Canvas.h"
#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "Tools/GameData/BundleLoad/BundleLoadSupport.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/RawImage.h"
#include "UI/Core/Text.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/ExecuteEvents.h"

using namespace bundleload;
using namespace Golf;

namespace
{
namespace VE = VeltoEngine;
using GO = Ref<VE::GameObject>;
using VE::EventSystems::ExecuteEvents;

// A rectangle in screen pixels (an overlay canvas's world space).
struct Box
{
    float x0, y0, x1, y1;
};
Box BoxOf(const GO& go)
{
    Ref<VE::RectTransform> rect = VE::CastObject<VE::RectTransform>(Ref<ManagedObject>(go->get_transform().Get()));
    Ref<System::Array<VE::Vector3>> corners = System::Array<VE::Vector3>::New(4);
    rect->GetWorldCorners(corners);
    Box box{1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 4; ++i)
    {
        box.x0 = std::min(box.x0, (*corners)[i].x);
        box.y0 = std::min(box.y0, (*corners)[i].y);
        box.x1 = std::max(box.x1, (*corners)[i].x);
        box.y1 = std::max(box.y1, (*corners)[i].y);
    }
    return box;
}
// Whether any of the result's labels shows (which ones depends on the gift and video clocks).
bool ResultLabelShown()
{
    const LabelInfo& labels = *LabelInfo::instance.Get();
    for (const Ref<VE::Transform>& label : {labels.giftReadyLabel, labels.giftTimerLabel, labels.adReadyLabel,
                                            labels.adRewardLabel, labels.gachaLabel, labels.coinsNeededLabel})
        if (label && label->get_gameObject()->get_activeInHierarchy())
            return true;
    return false;
}
bool Overlap(const Box& a, const Box& b)
{
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0.5f && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0.5f;
}
bool Inside(const Box& inner, const Box& outer)
{
    return inner.x0 >= outer.x0 - 0.5f && inner.x1 <= outer.x1 + 0.5f && inner.y0 >= outer.y0 - 0.5f && inner.y1 <= outer.y1 + 0.5f;
}
std::string PathOf(const GO& go)
{
    std::string path = Cpp(go->get_name());
    for (Ref<VE::Transform> t = go->get_transform()->get_parent(); t; t = t->get_parent())
        path = Cpp(t->get_gameObject()->get_name()) + "/" + path;
    return path;
}
bool Under(const GO& go, const GO& ancestor)
{
    for (Ref<VE::Transform> t = go->get_transform(); t; t = t->get_parent())
        if (t.Get() == ancestor->get_transform().Get())
            return true;
    return false;
}
GO Find(const char* name)
{
    GO go = VE::GameObject::Find(ManagedStringNew(name));
    EXPECT_TRUE(go) << name;
    return go;
}

// Whether a graphic puts pixels on the screen: enabled, not clear (its canvas groups included),
// not an empty text, not of no size.
bool Drawn(const Ref<VE::UI::Graphic>& graphic)
{
    if (!graphic->get_enabled())
        return false;
    float alpha = graphic->get_color().a;
    for (Ref<VE::Transform> t = graphic->get_transform(); t; t = t->get_parent())
        if (Ref<VE::CanvasGroup> group = t->get_gameObject()->GetComponent<VE::CanvasGroup>())
            alpha *= static_cast<::UI::CanvasGroup*>(group->m_CachedPtr)->GetAlpha();
    if (alpha <= 0.01f)
        return false;
    if (Ref<VE::UI::Text> text = graphic->get_gameObject()->GetComponent<VE::UI::Text>())
        if (Cpp(text->get_text()).empty())
            return false;
    const Box box = BoxOf(graphic->get_gameObject());
    return box.x1 - box.x0 >= 1.0f && box.y1 - box.y0 >= 1.0f;
}

// The active graphics under t.
void Collect(const Ref<VE::Transform>& t, std::vector<Ref<VE::UI::Graphic>>& out)
{
    const GO go = t->get_gameObject();
    if (!go->get_activeSelf())
        return;
    if (Ref<VE::UI::Graphic> graphic = go->GetComponent<VE::UI::Graphic>())
        out.push_back(graphic);
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        Collect(t->GetChild(i), out);
}
// The graphics of the canvases in the order they are drawn: root canvases by sorting order, each
// one's by the depth its renderer list gives them (the player assigns it as it draws, so it is
// brought up to date here first).
std::vector<Ref<VE::UI::Graphic>> DrawOrder(std::vector<GO> canvases)
{
    VE::Canvas::ForceUpdateCanvases();
    for (const GO& canvas : canvases)
        static_cast<::UI::Canvas*>(canvas->GetComponent<VE::Canvas>()->m_CachedPtr)->RebuildRendererList();
    std::stable_sort(canvases.begin(), canvases.end(), [](const GO& a, const GO& b) {
        return a->GetComponent<VE::Canvas>()->get_sortingOrder() < b->GetComponent<VE::Canvas>()->get_sortingOrder();
    });
    std::vector<Ref<VE::UI::Graphic>> order;
    for (const GO& canvas : canvases)
    {
        std::vector<Ref<VE::UI::Graphic>> graphics;
        Collect(canvas->get_transform(), graphics);
        graphics.erase(std::remove_if(graphics.begin(), graphics.end(), [](const Ref<VE::UI::Graphic>& g) { return g->get_depth() < 0; }),
                       graphics.end());
        std::stable_sort(graphics.begin(), graphics.end(),
                         [](const Ref<VE::UI::Graphic>& a, const Ref<VE::UI::Graphic>& b) { return a->get_depth() < b->get_depth(); });
        order.insert(order.end(), graphics.begin(), graphics.end());
    }
    return order;
}

// The object a press at a screen point reaches: the top raycast hit, then up to the first object
// that takes the press, which is pressed.
GO PressAt(float x, float y)
{
    Ref<VE::EventSystems::EventSystem> system = VE::EventSystems::EventSystem::get_current();
    if (!system)
        return nullptr;
    Ref<VE::EventSystems::PointerEventData> pointer = ManagedNew<VE::EventSystems::PointerEventData>(system);
    pointer->position = VE::Vector2(x, y);
    Ref<VE::EventSystems::EventSystem::ResultList> hits = ManagedNew<VE::EventSystems::EventSystem::ResultList>();
    system->RaycastAll(pointer, hits);
    if (hits->get_Count() == 0)
        return nullptr;
    pointer->pointerPressRaycast = (*hits)[0];
    return ExecuteEvents::ExecuteHierarchy((*hits)[0].get_gameObject(), Ref<VE::EventSystems::BaseEventData>(pointer.Get()),
                                           ExecuteEvents::pointerDownHandler);
}

// The buttons of a pop-up: the objects under its panel (and its own parts) that take presses.
void Buttons(const Ref<VE::Transform>& t, const GO& panel, std::vector<GO>& out)
{
    const GO go = t->get_gameObject();
    if (!go->get_activeSelf())
        return;
    if (go.Get() != panel.Get() && ExecuteEvents::GetEventHandler<VE::EventSystems::IPointerDownHandler>(go).Get() == go.Get())
        out.push_back(go);
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        Buttons(t->GetChild(i), panel, out);
}

// The pop-up of panel over the screen of the canvases: nothing of the screen is drawn over the
// panel, its buttons (under the panel and its own parts) lie inside it, and presses at their
// centres and corners press them. Answers the number of buttons.
int CheckPopup(const std::string& what, const GO& panel, const std::vector<GO>& canvases, const std::vector<GO>& ownParts = {})
{
    SCOPED_TRACE(what);
    if (!panel || !panel->get_activeInHierarchy())
    {
        ADD_FAILURE() << "the panel is not shown";
        return 0;
    }
    const Box area = BoxOf(panel);
    const std::vector<Ref<VE::UI::Graphic>> order = DrawOrder(canvases);
    size_t at = order.size();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->get_gameObject().Get() == panel.Get())
            at = i;
    EXPECT_LT(at, order.size()) << "the panel is drawn";
    const auto own = [&](const GO& go) {
        return Under(go, panel) || std::any_of(ownParts.begin(), ownParts.end(), [&](const GO& part) { return Under(go, part); });
    };
    for (size_t i = at + 1; i < order.size(); ++i)
    {
        const GO go = order[i]->get_gameObject();
        if (!own(go) && go->get_activeInHierarchy() && Drawn(order[i]) && Overlap(BoxOf(go), area))
            ADD_FAILURE() << PathOf(go) << " is drawn over the panel";
    }

    std::vector<GO> buttons;
    Buttons(panel->get_transform(), panel, buttons);
    for (const GO& part : ownParts)
        Buttons(part->get_transform(), panel, buttons);
    UIManager* ui = GameManager::instance ? GameManager::instance->uiManager.Get() : nullptr;
    for (const GO& button : buttons)
    {
        const Box b = BoxOf(button);
        if (Under(button, panel))
        {
            EXPECT_TRUE(Inside(b, area)) << PathOf(button) << " runs past the panel";
        }
        const float points[5][2] = {{(b.x0 + b.x1) * 0.5f, (b.y0 + b.y1) * 0.5f},
                                    {b.x0 + 1, b.y0 + 1},
                                    {b.x1 - 1, b.y0 + 1},
                                    {b.x0 + 1, b.y1 - 1},
                                    {b.x1 - 1, b.y1 - 1}};
        for (const auto& p : points)
        {
            const GO pressed = PressAt(p[0], p[1]);
            EXPECT_EQ(pressed.Get(), button.Get()) << "a press at (" << p[0] << ", " << p[1] << ") meant for " << PathOf(button)
                                                    << " reached " << (pressed ? PathOf(pressed) : std::string("nothing"));
            if (Ref<UIButtonRelay> relay = button->GetComponent<UIButtonRelay>(); relay && ui)
            {
                EXPECT_EQ(Cpp(ui->pressedButton), Cpp(relay->buttonName)) << "the screens took the press of " << PathOf(button);
                ui->pressedButton = ManagedStringNew("");
            }
        }
    }
    return int(buttons.size());
}

GO PlayCanvasOf(UIManager& ui) { return ui.pausePanel->get_transform()->get_parent()->get_gameObject(); }

void FramesUntil(const std::function<bool()>& done, int limit = 1200)
{
    for (int i = 0; i < limit && !done(); ++i)
        Frames(1);
    EXPECT_TRUE(done()) << "not reached in " << limit << " frames";
}

// The play scene loaded again at its title, on a save that has finished no game.
void FreshPlayScene()
{
    VE::PlayerPrefs::SetInt(ManagedStringNew(GameLiterals::kPrefPlayCount), 0);
    GameManager* before = Game();
    GameManager::firstRun = true;
    VE::Time::set_timeScale(1.0f);
    if (before)
        before->ReloadGameScene();
    else
        VE::Application::LoadLevel(ManagedStringNew(GameLiterals::kPlayScene));
    FramesUntil([&] { return Game() && Game() != before && Game()->stageManager && Game()->stageManager->groups; });
    Frames(30);
}

class PopupBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Sixty frames a second, whatever an earlier test in this process left.
        GetAppController()->GetDisplayLink()->SetFrameInterval(1);
        FreshPlayScene();
    }
    // Opens a pop-up of the screens and waits until its opening has ended.
    static void Open(int32_t popup, int settle = 10)
    {
        UIManager& ui = Ui();
        ui.OpenPopup(popup);
        FramesUntil([&] { return !ui.popupBusy; });
        Frames(settle);
        ASSERT_EQ(ui.currentPopup, popup);
    }
    static void Close()
    {
        UIManager& ui = Ui();
        ui.ClosePopup();
        FramesUntil([&] { return !ui.popupBusy; });
        Frames(10);
    }
};
} // namespace

TEST_F(PopupBundleTest, TheHomeScreensPopupsAreDrawnOverItAndTakeThePressesOnTheirButtons)
{
    UIManager& ui = Ui();
    const std::vector<GO> canvases = {PlayCanvasOf(ui)};
    ASSERT_TRUE(ui.Element(UITYPE::FIRST_PLAY)->get_activeSelf()) << "the home screen of a fresh save";
    Open(POPUP_TYPE::QUIT);
    EXPECT_EQ(VE::Time::get_timeScale(), 0.0f);
    EXPECT_EQ(CheckPopup("quit on the home screen", ui.quitPanel, canvases), 2);
    Close();
    // The gift shows a quarter of a second into the panel's entry, its time long past on a fresh save.
    Open(POPUP_TYPE::COINS, 30);
    EXPECT_GE(CheckPopup("coins", ui.coinPanel, canvases), 2);
    Close();
    Open(POPUP_TYPE::STORE);
    ASSERT_TRUE(StoreManager::instance);
    EXPECT_GE(CheckPopup("store", StoreManager::instance->storePanel, canvases), 2);
    Close();
    Open(POPUP_TYPE::AD_FAILED);
    EXPECT_EQ(CheckPopup("video failed", ui.adFailedPanel, canvases), 1);
    Close();
    Open(POPUP_TYPE::SIGNING_IN);
    CheckPopup("signing in", ui.signingInPanel, canvases);
    Close();
    Open(POPUP_TYPE::AD_GOD, 40);
    EXPECT_EQ(CheckPopup("continue", ui.adGodPanel, canvases), 2);
    Close();
}

// A first game's play, its result (with the labels and the snapshot card of a third game) and the
// practice started from it.
TEST_F(PopupBundleTest, ThePlayResultAndPracticePopupsAreDrawnOverTheirScreens)
{
    UIManager& ui = Ui();
    const std::vector<GO> canvases = {PlayCanvasOf(ui)};
    const Ref<ManagedString> start = ManagedStringNew(kButtonNames[int(Button::FirstPlay) - 1]);
    // START's NEW badge lets the presses on it through to START.
    {
        ASSERT_TRUE(ui.badge->get_activeInHierarchy());
        const GO button = Find(kButtonNames[int(Button::FirstPlay) - 1]);
        const Box badge = BoxOf(ui.badge);
        ASSERT_TRUE(Inside(badge, BoxOf(button)));
        // The raycast takes the depths the canvas's drawing gives its graphics.
        DrawOrder(canvases);
        for (const auto& p : {std::pair{(badge.x0 + badge.x1) * 0.5f, (badge.y0 + badge.y1) * 0.5f}, std::pair{badge.x0 + 1, badge.y1 - 1},
                              std::pair{badge.x1 - 1, badge.y0 + 1}})
        {
            const GO pressed = PressAt(p.first, p.second);
            EXPECT_EQ(pressed.Get(), button.Get()) << "a press on the badge at (" << p.first << ", " << p.second << ") reached "
                                                   << (pressed ? PathOf(pressed) : std::string("nothing"));
        }
        EXPECT_EQ(Cpp(ui.pressedButton), Cpp(start));
        ui.pressedButton = ManagedStringNew("");
    }
    ui.PointerDown(start);
    ui.PointerUp(start);
    FramesUntil([&] { return ui.popupOpen && ui.currentPopup == POPUP_TYPE::FIRST_GAME; });
    Frames(10);
    EXPECT_EQ(CheckPopup("welcome", ui.firstGamePanel, canvases), 1);
    Close();
    ASSERT_TRUE(Game()->gameActive);
    Open(POPUP_TYPE::PAUSE);
    EXPECT_EQ(CheckPopup("pause in play", ui.pausePanel, canvases), 2);
    Close();
    Open(POPUP_TYPE::WIND_TUTORIAL);
    EXPECT_EQ(CheckPopup("wind", ui.windTutorialPanel, canvases), 1);
    Close();
    Open(POPUP_TYPE::COSTUME_GET, 60);
    ASSERT_TRUE(CostumeGetPopup::Instance);
    EXPECT_EQ(CheckPopup("new costume", CostumeGetPopup::Instance->popupPanel->get_gameObject(), canvases), 2);
    Close();

    // The result of a third finished game: its labels, the snapshot card beside the buttons.
    VE::PlayerPrefs::SetInt(ManagedStringNew(GameLiterals::kPrefPlayCount), 3);
    Game()->lives = -1;
    ui.ShowResult();
    ui.snapshot->ShowBestSnapshot();
    Frames(30);
    ASSERT_TRUE(LabelInfo::instance);
    EXPECT_TRUE(ResultLabelShown()) << "the result's labels";
    EXPECT_TRUE(ui.snapshot->snapshotRoot->get_activeInHierarchy()) << "the snapshot card";
    for (int32_t popup : {POPUP_TYPE::QUIT, POPUP_TYPE::PRACTICE_INFO, POPUP_TYPE::AD_FAILED})
    {
        Open(popup);
        const GO panel = popup == POPUP_TYPE::QUIT ? ui.quitPanel : popup == POPUP_TYPE::PRACTICE_INFO ? ui.practiceInfoPanel : ui.adFailedPanel;
        EXPECT_GE(CheckPopup("pop-up " + std::to_string(popup) + " on the result", panel, canvases), 1);
        Close();
    }

    // The open snapshot: its picture, drawn over its panel, lies inside it above its share button;
    // the labels are hidden while it is open.
    Snapshot& snapshot = *ui.snapshot.Get();
    Open(POPUP_TYPE::SNAPSHOT, 90);
    const GO panel = snapshot.popupBackground->get_gameObject();
    const GO picture = snapshot.pictureFrame->get_gameObject();
    EXPECT_EQ(CheckPopup("snapshot", panel, canvases, {picture}), 1);
    const Box area = BoxOf(panel), preview = BoxOf(snapshot.previewImage->get_gameObject());
    EXPECT_TRUE(Inside(preview, area)) << "the picture inside the panel";
    std::vector<GO> share;
    Buttons(panel->get_transform(), panel, share);
    ASSERT_EQ(share.size(), 1u);
    EXPECT_GE(preview.y0, BoxOf(share[0]).y1) << "the picture above the share button";
    EXPECT_NEAR(preview.y1 - preview.y0, snapshot.sizeReference->get_sizeDelta().y * snapshot.largeScale, 4.0f) << "grown";
    EXPECT_FALSE(ResultLabelShown()) << "the labels hidden";
    Close();
    Frames(60);
    EXPECT_TRUE(ResultLabelShown()) << "the labels back";

    // Practice takes the result's title and labels away with the rest; pause opens over it.
    ui.OnPracticeVideoSucceeded();
    Frames(6 * 60);
    ASSERT_TRUE(Game()->stageManager->practiceMode);
    EXPECT_FALSE(ui.Element(UITYPE::RESULT_HEADER)->get_activeInHierarchy()) << "the result's title";
    EXPECT_FALSE(ResultLabelShown()) << "the result's labels";
    Open(POPUP_TYPE::PAUSE);
    EXPECT_EQ(CheckPopup("pause in practice", ui.pausePanel, canvases), 2);
    Close();
}

// The tutorial's step and quit pop-ups over the lesson, their buttons inside them.
TEST_F(PopupBundleTest, TheTutorialsPopupsAreDrawnOverTheLessonWithTheirButtonsInside)
{
    VE::Application::LoadLevel(ManagedStringNew(GameLiterals::kTutorialScene));
    FramesUntil([] { return TutorialManager::instance && bool(TutorialManager::instance->tuiManager); });
    Frames(60);
    TUIManager& tui = *TutorialManager::instance->tuiManager.Get();
    const std::vector<GO> canvases = {Find("TutorialCanvas")};
    tui.OpenPopup(TutorialPopup::Quit);
    Frames(2);
    EXPECT_EQ(CheckPopup("tutorial quit", tui.quitPopup, canvases), 2);
    tui.ClosePopup();
    EXPECT_EQ(VE::Time::get_timeScale(), 1.0f);
    tui.stepPopup->SetActive(true);
    Frames(2);
    EXPECT_EQ(CheckPopup("tutorial step", tui.stepPopup, canvases), 1);
}

// The prize machine entered while a pause or a quit question had stopped time runs with time going:
// its draw plays through to the result, which is drawn over the machine's screen, and the 500
// coins go for it.
TEST_F(PopupBundleTest, ThePrizeMachineEnteredWithTimeStoppedDrawsAndItsResultIsDrawnOverIt)
{
    // The round's coins are what the save writes.
    Game()->coins = 1200;
    WBManager::SaveUserData();
    VE::Time::set_timeScale(0.0f);
    VE::Application::LoadLevel(ManagedStringNew(GameLiterals::kPrizeMachineScene));
    FramesUntil([] { return bool(GotchaManager::instance); });
    Frames(5);
    EXPECT_EQ(VE::Time::get_timeScale(), 1.0f);
    GotchaManager& machine = *GotchaManager::instance.Get();
    ASSERT_EQ(machine.coins, 1200);
    machine.Draw();
    EXPECT_EQ(machine.coins, 700);
    FramesUntil([&] { return machine.resultPanel->get_activeInHierarchy(); }, 1200);
    Frames(60);
    EXPECT_FALSE(machine.isDrawing) << "the draw played to its end";
    // The celebrations are the result's own.
    EXPECT_GE(CheckPopup("prize result", machine.resultPanel, {Find("GachaCanvas")}, {machine.celebration1, machine.celebration2}), 3);
}

// The title's settings and credits over the title.
TEST_F(PopupBundleTest, TheTitlesSettingsAreDrawnOverIt)
{
    VE::Application::LoadLevel(ManagedStringNew(GameLiterals::kTitleScene));
    FramesUntil([] { return ConfigPopup::instance && bool(VE::GameObject::Find(ManagedStringNew("TitleCanvas"))); });
    Frames(5);
    ConfigPopup& config = *ConfigPopup::instance.Get();
    config.ShowSettings();
    Frames(60);
    CheckPopup("settings", config.settingsPanel, {Find("TitleCanvas"), Find("ConfigCanvas")});
    config.HideSettings();
    Frames(60);
    config.ShowCredits();
    Frames(60);
    CheckPopup("credits", config.creditsPanel, {Find("TitleCanvas"), Find("ConfigCanvas")});
}
