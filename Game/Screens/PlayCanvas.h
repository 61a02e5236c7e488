// The play scene's UI canvas, made through a maker so that the bundle writer (unwoken objects
// written to the scene file) and the tests (live objects) build the same tree: the 26 numbered
// elements, the pop-ups, the 45 buttons with their fixed names and relays, the texts, life
// icons, badge, menus and the animated parts, all wired to the screen controller's fields, and
// the round's shutter.
//
// A maker offers, for GO = Ref<VeltoEngine::GameObject>:
//   GO Root();                                    the canvas object (canvas, scaler, raycaster)
//   GO Node(name, parent, x, y, width, height);   a rect-transform child, centred on (x, y)
//   void Fill(GO);                                stretches GO over the whole of its parent
//   Ref<UI::Image> AddImage(GO, Color);
//   Ref<UI::Text> AddText(GO, text, size, Color);
//   Ref<Animator> AddAnimator(GO);
//   Ref<Animator> AddStateAnimator(GO, controller name, state names[, shown path]);   one controller
//                                                 per name, state 0 the default, each state also its
//                                                 trigger; with a path, state 0 shows that child and
//                                                 the others hide it
//                                                 (the bundle's named controllers carry clips and
//                                                 events: Tools/GameData/ScreenClips.h)
//   Ref<UIButtonRelay> AddRelay(GO);
//   Ref<EventChecker> AddEventRelay(GO);           the relay of the animation events on GO's clips
//   void AddPressCall(GO, target, method);         a press on GO calls target.method (Game/Screens/PressCall.h)
//   Ref<Sprite> MakeSprite(name, r, g, b);         may answer null
//   void SetActive(GO, bool);
//   void PassPointer(GO);                         a canvas group over GO's subtree that lets
//                                                 pointer events through to what lies below
// Positions are canvas units of a 640 x 1136 portrait reference, y up, origin at the centre. The
// scaler keeps about that size on the portrait screens (a 750 x 1334 screen is 639.3 units wide), so
// every button stays 6 units inside the sides and 4 inside the top and bottom, also with its menu
// open, and no two buttons of a screen meet (the home screen, the play HUD and, over the play HUD,
// the result screen).
#pragma once

#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Screens/UIButtonNames.h"
#include "Game/Screens/UIButtonRelay.h"
#include "Game/Screens/UIManager.h"

namespace Golf
{
namespace PlayCanvas
{
using VeltoEngine::Color;
inline Color Theme() { return Color(26 / 255.0f, 188 / 255.0f, 156 / 255.0f, 1.0f); }
inline Color White() { return Color(1, 1, 1, 1); }
inline Color Ink() { return Color(48 / 255.0f, 72 / 255.0f, 99 / 255.0f, 1.0f); }
inline Color Panel() { return Color(1, 1, 1, 0.94f); }
inline Color LifeRed() { return Color(0.9f, 0.3f, 0.35f, 1.0f); }
// Coins, the gift and the ticket: amber, apart from the aim dots' pale yellow.
inline Color Gold() { return Color(245 / 255.0f, 166 / 255.0f, 35 / 255.0f, 1.0f); }

// The result's labels: their holder (the label manager's slots lie below it) inside the group the
// open snapshot hides, and the paths of both under the canvas.
inline constexpr float kResultLabelsY = 150.0f;
inline constexpr const char* kResultLabelsGroupName = "ResultLabelsGroup";
inline constexpr const char* kResultLabelsName = "ResultLabels";
inline constexpr const char* kResultLabelsGroupPath = "PracticeLeaveB/ResultLabelsGroup";
inline constexpr const char* kResultLabelsPath = "PracticeLeaveB/ResultLabelsGroup/ResultLabels";
// The snapshot card on the result's left and the snapshot pop-up: its panel over the result (its
// buttons, labels and the card's hint), the open picture's centre in the screen's middle, which
// SHARE captures (the middle half of the screen, canvas x -165 to 165 and y -289 to 289 on the
// reference screen), the panel's title above that and the share button below it (canvas y).
inline constexpr const char* kSnapshotRootName = "SnapshotRoot";
inline constexpr const char* kSnapshotPanelName = "SnapshotPanel";
inline constexpr const char* kSnapshotPanelPath = "SnapshotRoot/SnapshotPanel";
inline constexpr float kSnapshotCardX = -185.0f, kSnapshotCardY = -150.0f;
inline constexpr float kSnapshotPanelY = -8.0f, kSnapshotPanelWidth = 624.0f, kSnapshotPanelHeight = 884.0f;
inline constexpr float kSnapshotOpenX = 0.0f, kSnapshotOpenY = 0.0f;
inline constexpr float kSnapshotShareY = -375.0f;

// What a button is made of.
enum class ButtonKind
{
    Colour,   // background and icon that swap theme and white
    Inverted, // the same, theme icon on white
    Animated, // one image and an animator
    Plain     // one image, no press feedback
};
inline ButtonKind KindOfRow(int32_t row)
{
    switch (row)
    {
    case 2: case 4: case 5: case 6: case 7: case 8: case 43: return ButtonKind::Animated;
    case 10: return ButtonKind::Inverted;
    case 24: case 25: case 32: case 33: case 45: return ButtonKind::Plain;
    default: return ButtonKind::Colour;
    }
}

template<class Maker>
class Builder
{
public:
    using GO = Ref<VeltoEngine::GameObject>;
    template<class T>
    using Array = System::Array<T>;

    Builder(Maker& maker, const Ref<UIManager>& ui) : m(maker), ui(ui) {}

    void Build()
    {
        ui->elementObjects = Array<Ref<VeltoEngine::GameObject>>::New(UITYPE::COUNT);
        ui->buttonBackgrounds = Array<Ref<VeltoEngine::UI::Image>>::New(kButtonCount);
        ui->buttonIcons = Array<Ref<VeltoEngine::UI::Image>>::New(kButtonCount);
        ui->menuBackgrounds = Array<Ref<VeltoEngine::UI::Image>>::New(5);
        ui->menuIcons = Array<Ref<VeltoEngine::UI::Image>>::New(5);
        ui->switchIcons = Array<Ref<VeltoEngine::UI::Image>>::New(SwitchSlot::Count);
        ui->switchOnSprites = Array<Ref<VeltoEngine::Sprite>>::New(SwitchSlot::Count);
        ui->switchOffSprites = Array<Ref<VeltoEngine::Sprite>>::New(SwitchSlot::Count);
        ui->lifeIconAnimators = Array<Ref<VeltoEngine::Animator>>::New(3);
        ui->pressedButton = ManagedStringNew("");
        for (int32_t slot = 0; slot < SwitchSlot::Count; ++slot)
        {
            (*ui->switchOnSprites)[slot] = m.MakeSprite(("SwitchOn" + std::to_string(slot)).c_str(), 26, 188, 156);
            (*ui->switchOffSprites)[slot] = m.MakeSprite(("SwitchOff" + std::to_string(slot)).c_str(), 160, 160, 160);
        }
        ui->networkMenuSprite = m.MakeSprite("NetworkMenu", 255, 255, 255);
        ui->achievementsSprite = m.MakeSprite("Achievements", 255, 255, 255);
        ui->leaderboardSprite = m.MakeSprite("Leaderboard", 255, 255, 255);

        root = m.Root();
        // Behind everything: the title background, which the first launch fades out.
        GO titleBackground = m.Node("TitleBackground", root, 0, 0, 640, 1136);
        ui->titleBackground = Ref<VeltoEngine::UI::Graphic>(m.AddImage(titleBackground, Theme()).Get());
        // Backdrops, overlays and labels over the field take no pointer events: a press there is
        // on the field, and aims.
        m.PassPointer(titleBackground);
        // The round's white flash over the field: the HUD stays above it, and a press goes through.
        GO shutterObject = m.Node("Shutter", root, 0, 0, 640, 1136);
        m.Fill(shutterObject);
        m.PassPointer(shutterObject);
        shutter = m.AddImage(shutterObject, Color(1, 1, 1, 0));
        m.SetActive(shutterObject, false);

        // Draw order is child order: every pop-up comes after everything of the screens it opens
        // on (the result's labels and snapshot card included), so none is drawn over its panel
        // and its panel takes every press inside it.
        Title();
        Play();
        Result();
        Overlays();
        SnapshotCard();
        Popups();
    }

private:
    GO Element(int32_t id, const char* name, GO parent, float x, float y, float w, float h, bool shown)
    {
        GO go = m.Node(name, parent, x, y, w, h);
        (*ui->elementObjects)[id] = go;
        if (!shown)
            m.SetActive(go, false);
        return go;
    }
    Ref<VeltoEngine::UI::Text> Label(GO parent, const char* name, const std::string& text, float x, float y, float w, float h,
                                     int32_t size, Color colour)
    {
        return m.AddText(m.Node(name, parent, x, y, w, h), text.c_str(), size, colour);
    }
    // A button of its row under the parent: its object carries the name, its graphics and the relay.
    GO Button(int32_t row, GO parent, float x, float y, float w, float h, const char* caption)
    {
        GO go = m.Node(kButtonNames[row - 1], parent, x, y, w, h);
        const ButtonKind kind = KindOfRow(row);
        const bool inverted = kind == ButtonKind::Inverted;
        Ref<VeltoEngine::UI::Image> background = m.AddImage(go, inverted ? White() : Theme());
        GO iconObject = m.Node("Icon", go, 0, 0, w - 12, h - 12);
        Ref<VeltoEngine::UI::Image> icon = m.AddImage(iconObject, inverted ? Theme() : White());
        if (kind == ButtonKind::Colour || inverted)
        {
            (*ui->buttonBackgrounds)[row - 1] = background;
            (*ui->buttonIcons)[row - 1] = icon;
        }
        if (kind == ButtonKind::Animated)
            buttonAnimator = m.AddAnimator(go);
        // The caption sits on the icon in the background's colour.
        m.AddText(m.Node("Caption", go, 0, 0, w - 12, h - 12), caption, 22, inverted ? White() : Theme());
        Ref<UIButtonRelay> relay = m.AddRelay(go);
        relay->uiManager = ui;
        relay->buttonName = ManagedStringNew(kButtonNames[row - 1]);
        return go;
    }
    // The event relay beside an animator whose clips call the screens.
    void Relay(GO go) { m.AddEventRelay(go)->uiManager = ui; }
    // A switch's state mark, at the foot of its button (so it slides with a menu's item).
    void SwitchIcon(int32_t slot, GO button) { (*ui->switchIcons)[slot] = m.AddImage(m.Node("Switch", button, 0, -34, 40, 12), Theme()); }
    // A menu button and its items in a row beside it (to the right, or to the left with step
    // -110), each 96 square; opening slides the items down 90, closing back up. The items of the
    // menu are returned; menuItemObjects holds their objects for the switches.
    // The menu button's caption says what its items are for.
    Ref<Array<Ref<VeltoEngine::RectTransform>>> Menu(int32_t menu, int32_t row, const char* caption, GO parent, float x,
                                                   float y, std::initializer_list<std::pair<int32_t, const char*>> items,
                                                   float step = 110.0f)
    {
        GO menuButton = m.Node(kButtonNames[row - 1], parent, x, y, 96, 96);
        (*ui->menuBackgrounds)[menu] = m.AddImage(menuButton, White());
        (*ui->menuIcons)[menu] = m.AddImage(m.Node("Icon", menuButton, 0, 0, 72, 72), Theme());
        // In ink: the icon under it turns from theme to white as the menu opens.
        m.AddText(m.Node("Caption", menuButton, 0, 0, 84, 84), caption, 18, Ink());
        Ref<UIButtonRelay> relay = m.AddRelay(menuButton);
        relay->uiManager = ui;
        relay->buttonName = ManagedStringNew(kButtonNames[row - 1]);
        auto rects = Array<Ref<VeltoEngine::RectTransform>>::New(int64_t(items.size()));
        int i = 0;
        menuItemObjects.clear();
        for (auto [itemRow, caption] : items)
        {
            GO item = Button(itemRow, parent, x + step * float(i + 1), y, 96, 96, caption);
            menuItemObjects.push_back(item);
            (*rects)[i++] = VeltoEngine::CastObject<VeltoEngine::RectTransform>(Ref<ManagedObject>(item->get_transform().Get()));
        }
        return rects;
    }

    // The home screen, top to bottom: the logo; the network menu and the prize and bonus buttons;
    // the settings menu (auto record, face camera, recording service); PLAY (or the first launch's
    // START); coins, rate and store; the sound menu. The logo leaves as play starts (its animator
    // takes the play trigger), so the score that comes in at its place never shows over it. Its
    // elements are stored hidden like every other screen's: each entry to the scene shows its own
    // screen (the title state these, the way back from the prize machine the result), so none comes
    // up with two screens at once.
    void Title()
    {
        using namespace UITYPE;
        GO common = Element(TITLE_COMMON, "TitleCommon", root, 0, 420, 560, 200, false);
        GO logo = m.Node("Logo", common, 0, 20, 560, 160);
        Label(logo, "LogoText", "GOLF", 0, 20, 560, 120, 96, White());
        Label(logo, "Tagline", "one shot, one hole", 0, -55, 560, 40, 28, White());
        ui->playButtonAnimator = m.AddStateAnimator(common, "TitleLogo", {GameLiterals::kPlayerNormalState, GameLiterals::kPlayButtonTrigger});
        GO menu = Element(TITLE_MENU, "TitleMenu", root, 0, -420, 640, 120, false);
        ui->menuItems0 = Menu(EXPAND_MENU_TYPE::MENU_0, 20, "OPTIONS", menu, -265, 0, {{29, "SOUND"}, {21, "SET"}, {30, "WEB"}});
        SwitchIcon(SwitchSlot::Sound, menuItemObjects[0]);
        GO first = Element(FIRST_PLAY, "FirstPlay", root, 0, -120, 360, 140, false);
        Button(2, first, 0, 0, 320, 120, "START");
        ui->firstPlayButtonAnimator = buttonAnimator;
        GO titleA = Element(TITLE_A, "TitleA", root, 0, -120, 360, 140, false);
        Button(1, titleA, 0, 0, 320, 120, "PLAY");
        GO titleB = Element(TITLE_B, "TitleB", root, -200, -300, 200, 110, false);
        Button(5, titleB, 0, 0, 180, 96, "COINS");
        ui->coinButtonAnimator = buttonAnimator;
        GO titleC = Element(TITLE_C, "TitleC", root, 0, -300, 200, 110, false);
        Button(8, titleC, 0, 0, 180, 96, "RATE");
        ui->reviewButtonAnimator = buttonAnimator;
        // The settings menu rides with the rate button (element 14), in the row above PLAY.
        ui->menuItems1 = Menu(EXPAND_MENU_TYPE::MENU_1, 22, "VIDEO", titleC, -265, 385, {{32, "AUTO"}, {33, "CAM"}, {31, "REC"}});
        SwitchIcon(SwitchSlot::AutoRecord, menuItemObjects[0]);
        SwitchIcon(SwitchSlot::FaceCamera, menuItemObjects[1]);
        GO store = Element(STORE_BUTTON, "StoreButton", root, 200, -300, 200, 110, false);
        Button(4, store, 0, 0, 180, 96, "STORE");
        ui->storeButtonAnimator = buttonAnimator;
        // The prize and bonus buttons and their menu are title content: under the title's common
        // element they leave with it when play starts (no step hides element 20 itself then).
        GO titleD = Element(TITLE_D, "TitleD", common, 210, 225 - 420, 200, 220, true);
        Button(7, titleD, 0, 55, 180, 96, "PRIZE");
        ui->prizeButtonAnimator = buttonAnimator;
        Button(6, titleD, 0, -55, 180, 96, "BONUS");
        ui->bonusCoinButtonAnimator = buttonAnimator;
        ui->menuItems3 = Menu(EXPAND_MENU_TYPE::MENU_3, 27, "ONLINE", titleD, -475, 55, {{36, "ACH"}, {37, "TOP"}});
    }

    void Play()
    {
        using namespace UITYPE;
        GO top = Element(PLAY_HUD_TOP, "PlayHudTop", root, 0, 500, 640, 120, false);
        ui->hudAnimator = m.AddAnimator(top);
        ui->uiBackground = Ref<VeltoEngine::UI::Graphic>(m.AddImage(m.Node("HudBackground", top, 0, 0, 640, 120), Color(1, 1, 1, 0.85f)).Get());
        ui->coinText = Label(top, "CoinText", "0", 240, 0, 120, 60, 36, Ink());
        // The coin counter's icon, beside the coin text; a coin pops it.
        GO coinCounter = m.Node("CoinAnim", top, 240, 0, 10, 10);
        m.AddImage(m.Node("CoinIcon", coinCounter, -75, 0, 36, 36), Gold());
        ui->coinAnimator = m.AddStateAnimator(coinCounter, "CoinCounter", {GameLiterals::kPlayerNormalState, GameLiterals::kCoinTrigger});
        for (int i = 0; i < 3; ++i)
        {
            GO heart = m.Node(("LifeIcon" + std::to_string(i + 1)).c_str(), top, -270.0f + 60.0f * float(i), 0, 48, 48);
            // An ink frame around a light hollow; the red fill inside it goes when the life is lost.
            m.AddImage(heart, Ink());
            m.AddImage(m.Node("Hollow", heart, 0, 0, 40, 40), White());
            m.AddImage(m.Node("Fill", heart, 0, 0, 40, 40), LifeRed());
            (*ui->lifeIconAnimators)[i] =
                m.AddStateAnimator(heart, "LifeIcon", {GameLiterals::kPlayerNormalState, GameLiterals::kLifeEmptyState}, "Fill");
        }
        ui->bestScoreLabelText = Label(top, "BestLabel", "BEST 0", 0, -30, 300, 40, 24, Ink());
        GO score = Element(SCORE_PANEL, "ScorePanel", root, 0, 380, 400, 160, false);
        m.PassPointer(score);
        ui->scorePanelAnimator = m.AddAnimator(score);
        ui->scoreText = Label(score, "ScoreText", "0", 0, 0, 400, 160, 120, Theme());
        // The recording menu at the foot of the screen; the result hides it.
        GO hud = Element(PLAY_HUD, "PlayHud", root, 0, -426, 640, 120, false);
        ui->hudAnimatorC = m.AddAnimator(hud);
        ui->menuItems2 = Menu(EXPAND_MENU_TYPE::MENU_2, 23, "VIDEO", hud, -265, 0, {{24, "CAM"}, {25, "REC"}, {26, "SHARE"}});
        SwitchIcon(SwitchSlot::SessionFaceCamera, menuItemObjects[0]);
        SwitchIcon(SwitchSlot::SessionRecord, menuItemObjects[1]);
        GO info = Element(STAGE_INFO, "StageInfo", root, 0, 250, 400, 60, false);
        m.PassPointer(info);
        ui->hudAnimatorA = m.AddAnimator(info);
        Label(info, "StageText", "STAGE", 0, 0, 400, 60, 32, Ink());
        GO label = m.Node("StageLabel", root, 0, 200, 400, 60);
        ui->hudAnimatorB = m.AddAnimator(label);
        GO hint = m.Node("WindHint", root, 0, 150, 300, 50);
        ui->hintAnimator = m.AddAnimator(hint);
        ui->hudAnimatorD = m.AddAnimator(m.Node("HudPartD", root, 0, 100, 10, 10));
        GO balloon = Element(MESSAGE_BALLOON, "MessageBalloon", root, 0, 140, 520, 90, false);
        m.PassPointer(balloon);
        m.AddImage(balloon, Panel());
        ui->balloonText = Label(balloon, "BalloonText", "", 0, 0, 500, 80, 30, Ink());
        GO extra = Element(EXTRA_LIFE_BUTTON, "ExtraLifeButton", root, 230, 320, 140, 110, false);
        Button(45, extra, 0, 0, 120, 96, "+LIFE");
        GO mark = Element(RECORDING_MARK, "RecordingMark", root, 280, 440, 30, 30, false);
        m.AddImage(mark, Color(0.9f, 0.1f, 0.1f, 1));
        GO practiceHud = Element(PRACTICE_HUD, "PracticeHud", root, 0, 300, 600, 140, false);
        m.PassPointer(practiceHud);
        ui->practiceLabel = Label(practiceHud, "PracticeLabel", "", 0, 30, 600, 50, 32, Ink());
        ui->practiceWindLabel = Label(practiceHud, "PracticeWindLabel", "", 0, -30, 600, 50, 28, Ink());
        m.SetActive(ui->practiceLabel->get_gameObject(), false);
        m.SetActive(ui->practiceWindLabel->get_gameObject(), false);
        // The ticket leaves the result's practice button as practice starts, and is used then.
        GO ticketLeave = m.Node("PracticeLeaveA", root, 265, -7, 10, 10);
        m.AddImage(m.Node("Ticket", ticketLeave, 0, 0, 56, 36), Gold());
        ui->practiceLeaveAnimatorA = m.AddStateAnimator(ticketLeave, "PracticeTicket", {GameLiterals::kPlayerNormalState, GameLiterals::kLeave});
        Relay(ticketLeave);
        // The banner practice opens with, hidden until then.
        GO banner = m.Node("PracticeBanner", root, 0, 380, 560, 90);
        m.AddImage(banner, Theme());
        Label(banner, "PracticeBannerText", "PRACTICE", 0, 0, 540, 80, 48, White());
        m.SetActive(banner, false);
        ui->practiceBanner = banner;
        GO practiceResult = Element(PRACTICE_RESULT, "PracticeResult", root, 0, 0, 500, 100, false);
        m.PassPointer(practiceResult);
        Label(practiceResult, "PracticeResultText", "NICE SHOT", 0, 0, 500, 100, 48, Theme());
        Element(SPARE, "Spare", root, 0, 0, 10, 10, false);
    }

    // The result screen, the play bar hidden under it: the score, header and best; the holder of
    // the result labels (Tools/GameData/ResultLabelsContent.cpp) between best and buttons; HOME and
    // PRACTICE, SHARE and the replay's button right of the snapshot card (SnapshotCard), and the
    // network menu opening to the left.
    void Result()
    {
        using namespace UITYPE;
        // The result's title and its labels leave with practice (the second leave animator's
        // object goes when practice has started); the labels also hide while the snapshot is open.
        GO leave = m.Node("PracticeLeaveB", root, 0, 0, 10, 10);
        ui->practiceLeaveAnimatorB = m.AddAnimator(leave);
        GO header = Element(RESULT_HEADER, "ResultHeader", leave, 0, 260, 560, 80, false);
        Label(header, "ResultText", "RESULT", 0, 0, 560, 80, 48, Ink());
        GO labels = m.Node(kResultLabelsGroupName, leave, 0, 0, 1, 1);
        m.Node(kResultLabelsName, labels, 0, kResultLabelsY, 1, 1);
        GO best = Element(BEST_SCORE, "BestScore", root, 0, 190, 400, 60, false);
        ui->bestScoreText = Label(best, "BestScoreText", "BEST 0", 0, 0, 400, 60, 36, Ink());
        GO newBest = Element(NEW_BEST, "NewBest", root, 0, 190, 400, 60, false);
        Label(newBest, "NewBestText", "NEW BEST!", 0, 0, 400, 60, 40, Theme());
        GO a = Element(RESULT_A, "ResultA", root, 15, -35, 180, 100, false);
        Button(3, a, 0, 0, 170, 90, "HOME");
        // The element's origin sits where the badge the screen puts at (12.2, -94) under it lands
        // on the practice button's upper left corner, clear of its ticket count, the labels and
        // the button below; the button itself stays at (205, -35).
        GO feature = Element(RESULT_FEATURE, "ResultFeature", root, 132.8f, 94, 180, 100, false);
        Button(14, feature, 72.2f, -129, 170, 90, "PRACTICE");
        // The ticket count sits on the button's white corner in ink, as the gift count does, and
        // lets the presses there through to the button.
        ui->ticketText = Label(feature, "TicketText", "5", 132.2f, -101, 50, 36, 28, Ink());
        m.PassPointer(ui->ticketText->get_gameObject());
        GO b = Element(RESULT_B, "ResultB", root, 15, -135, 180, 100, false);
        Button(13, b, 0, 0, 170, 90, "SHARE");
        GO replay = Element(SHARE_REPLAY, "ShareReplay", root, 205, -135, 180, 100, false);
        Button(34, replay, 0, 0, 170, 90, "REPLAY");
        GO noReplay = Element(RESULT_NO_REPLAY, "ResultNoReplay", root, 205, -135, 180, 100, false);
        Button(35, noReplay, 0, 0, 170, 90, "RECORD");
        ui->menuItems4 = Menu(EXPAND_MENU_TYPE::MENU_4, 28, "ONLINE", b, 230, -100, {{38, "ACH"}, {39, "TOP"}}, -110.0f);
    }

    // A hidden pop-up panel with its title, 560 x 520 in the middle of the screen unless placed.
    GO Popup(const char* name, const char* title, GO parent = nullptr, float x = 0, float y = 0, float w = 560, float h = 520)
    {
        GO panel = m.Node(name, parent ? parent : root, x, y, w, h);
        m.AddImage(panel, Panel());
        Label(panel, "Title", title, 0, h * 0.5f - 80, w - 40, 80, 44, Ink());
        m.SetActive(panel, false);
        return panel;
    }

    // The result's snapshot card (its picture and text: SnapshotCanvas.h) with its hint, and the
    // snapshot pop-up's panel between the two: the open picture is drawn over the panel, which
    // covers the hint and the result's buttons; every other pop-up is drawn over the card.
    void SnapshotCard()
    {
        GO card = m.Node(kSnapshotRootName, root, kSnapshotCardX, kSnapshotCardY, 1, 1);
        m.SetActive(card, false);
        Label(card, "SnapshotHint", "TAP TO OPEN", 0, -208, 200, 36, 22, White());
        GO panel = Popup(kSnapshotPanelName, "SNAPSHOT", card, -kSnapshotCardX, kSnapshotPanelY - kSnapshotCardY, kSnapshotPanelWidth,
                         kSnapshotPanelHeight);
        Button(40, panel, 0, kSnapshotShareY - kSnapshotPanelY, 300, 100, "SHARE");
    }

    void Popups()
    {
        ui->pausePanel = Popup("PausePanel", "PAUSE");
        Button(10, ui->pausePanel, 0, 20, 300, 100, "RESUME");
        Button(9, ui->pausePanel, 0, -120, 300, 100, "HOME");
        ui->coinPanel = Popup("CoinPanel", "COINS");
        ui->coinCountText = Label(ui->coinPanel, "CoinCount", "0", 0, 60, 400, 80, 60, Theme());
        Button(16, ui->coinPanel, 0, -150, 300, 100, "CLOSE");
        ui->giftObject = m.Node("Gift", ui->coinPanel, 0, -40, 400, 110);
        Button(12, ui->giftObject, 0, 0, 300, 100, "GIFT");
        ui->giftCountText = Label(ui->giftObject, "GiftCount", "0", 170, 30, 60, 40, 28, Ink());
        // The count overlaps the button's corner, which takes the press there.
        m.PassPointer(ui->giftCountText->get_gameObject());
        // Hidden until the panel's entry finds the gift's time come, each time the panel opens.
        m.SetActive(ui->giftObject, false);
        m.AddStateAnimator(ui->coinPanel, "CoinPanel", {GameLiterals::kAppear});
        Relay(ui->coinPanel);
        ui->freeCoinObject = m.Node("FreeCoin", ui->coinPanel, 0, -40, 400, 110);
        Button(11, ui->freeCoinObject, 0, 0, 300, 100, "OK");
        m.SetActive(ui->freeCoinObject, false);
        // The gift box and the roll's coin sit over the panel on the canvas itself, so a gift
        // claimed from the result screen plays them too (and its roll ends) with the panel closed.
        GO giftBox = m.Node("GiftBox", root, 0, 60, 10, 10);
        m.AddImage(m.Node("Box", giftBox, 0, 0, 160, 160), Gold());
        ui->giftAnimator = m.AddStateAnimator(giftBox, "GiftBox", {GameLiterals::kPlayerNormalState, GameLiterals::kGiftTrigger});
        Relay(giftBox);
        GO roll = m.Node("FreeCoinRoll", root, -150, 60, 10, 10);
        m.AddImage(m.Node("RollCoin", roll, 0, 0, 64, 64), Gold());
        ui->freeCoinAnimator = m.AddStateAnimator(roll, "FreeCoinRoll", {GameLiterals::kPlayerNormalState, GameLiterals::kFreeCoinRoll});
        Relay(roll);

        ui->practiceInfoPanel = Popup("PracticeInfoPanel", "PRACTICE");
        Label(ui->practiceInfoPanel, "Body", "Watch a video to practise this hole.", 0, 60, 500, 120, 28, Ink());
        Button(15, ui->practiceInfoPanel, 0, -60, 300, 100, "OK");
        Button(41, ui->practiceInfoPanel, 0, -180, 300, 80, "CLOSE");
        ui->quitPanel = Popup("QuitPanel", "QUIT?");
        Button(17, ui->quitPanel, -130, -60, 220, 100, "YES");
        Button(18, ui->quitPanel, 130, -60, 220, 100, "NO");
        ui->windTutorialPanel = Popup("WindTutorialPanel", "WIND");
        // Without a button of its own the wind pop-up could only be closed by the back key, and
        // aiming stays locked while it is open: it gets the plain close of the welcome pop-up (made
        // after it, whose button keeps the row's press colours).
        Label(ui->windTutorialPanel, "Body", "The wind pushes the ball. Aim into it.", 0, 60, 500, 120, 28, Ink());
        Button(19, ui->windTutorialPanel, 0, -100, 300, 100, "OK");
        ui->adFailedPanel = Popup("AdFailedPanel", "NO VIDEO");
        Button(42, ui->adFailedPanel, 0, -100, 300, 100, "CLOSE");
        ui->firstGamePanel = Popup("FirstGamePanel", "WELCOME");
        Label(ui->firstGamePanel, "Body", "Press, drag to aim, let go to shoot.", 0, 60, 500, 120, 28, Ink());
        Button(19, ui->firstGamePanel, 0, -100, 300, 100, "OK");
        ui->adGodPanel = Popup("AdGodPanel", "CONTINUE?");
        ui->adGodAnimator = m.AddAnimator(ui->adGodPanel);
        Button(43, ui->adGodPanel, 0, 0, 300, 100, "VIDEO");
        ui->adGodButtonAnimator = buttonAnimator;
        Button(44, ui->adGodPanel, 0, -140, 300, 80, "NO");
        ui->signingInPanel = Popup("SigningInPanel", "SIGNING IN");
        // The store's, costume's, settings' and credits' panels belong to their classes (the
        // snapshot's sits in its card).
        Popup("StorePanel", "STORE");
        Popup("CostumeGetPanel", "NEW COSTUME");
        Popup("SettingsPanel", "SETTINGS");
        Popup("CreditsPanel", "CREDITS");
    }

    void Overlays()
    {
        // The badge marks what is new; the screen scales it by 100 wherever it puts it, so its
        // caption is scaled back to canvas units. A press on it belongs to what it marks.
        ui->badge = m.Node("Badge", root, 0, 0, 0.56f, 0.28f);
        m.PassPointer(ui->badge);
        m.AddImage(ui->badge, Color(0.95f, 0.25f, 0.2f, 1));
        GO badgeCaption = m.Node("Caption", ui->badge, 0, 0, 56, 28);
        badgeCaption->get_transform()->set_localScale(VeltoEngine::Vector3(0.01f, 0.01f, 1));
        m.AddText(badgeCaption, "NEW", 18, White());
        m.SetActive(ui->badge, false);
        GO mask = m.Node("LifeMask", root, 0, 0, 640, 1136);
        m.PassPointer(mask);
        ui->lifeMask = Ref<VeltoEngine::UI::Graphic>(m.AddImage(mask, Color(1, 1, 1, 0)).Get());
        m.SetActive(mask, false);
        for (int i = 2; i <= 3; ++i)
        {
            // The heart comes in at its life icon's size (the start scale times its own) and
            // shrinks into the icon's middle: drawn at the icon's whole size it would start 4.4
            // icons wide, a red block over the corner of the screen. It has the icon's look.
            const float k = 1.0f / UIManager::kLifeGainStartScale;
            GO heart = m.Node(("LifeGainIcon" + std::to_string(i)).c_str(), root, -270.0f + 60.0f * float(i - 1), 500, 48 * k, 48 * k);
            m.AddImage(heart, Ink());
            m.AddImage(m.Node("Fill", heart, 0, 0, 40 * k, 40 * k), LifeRed());
            m.SetActive(heart, false);
            (i == 2 ? ui->lifeGainIcon2 : ui->lifeGainIcon3) = heart->get_transform();
        }
        ui->perfectOverlay = m.Node("PerfectOverlay", root, 0, 0, 640, 1136);
        m.PassPointer(ui->perfectOverlay);
        m.AddImage(ui->perfectOverlay, Color(1, 1, 0.8f, 0.3f));
        m.SetActive(ui->perfectOverlay, false);
    }

public:
    // The shutter, for the round's manager (GameManager::shutterImage).
    Ref<VeltoEngine::UI::Image> shutter;

private:
    Maker& m;
    Ref<UIManager> ui;
    GO root;
    std::vector<GO> menuItemObjects;
    Ref<VeltoEngine::Animator> buttonAnimator;
};

// Builds the canvas and answers its shutter.
template<class Maker>
Ref<VeltoEngine::UI::Image> Build(Maker& maker, const Ref<UIManager>& ui)
{
    Builder<Maker> builder(maker, ui);
    builder.Build();
    return builder.shutter;
}
} // namespace PlayCanvas
} // namespace Golf
