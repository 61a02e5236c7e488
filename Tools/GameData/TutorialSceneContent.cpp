// The tutorial scene: the camera, the sound manager, the ball, three fixed grounds 20 units apart on
// the field root (each with its tee, start and wind points, hole and out areas), the two dot sets,
// the tutorial's scripts wired through their fields, the figure and the dwarfs, five drifting
// clouds, and the tutorial canvas: the title card with its start button, the score, the three step
// hints, the quit and step pop-ups, the closing panels and the loading screen. The persistent root's
// prefab waits inactive, so a tutorial started without the title makes a root and starts the music.
#include "Tools/GameData/GameScenes.h"

#include <string>
#include <vector>

#include "Game/GameLiterals.h"
#include "Game/Gameplay/CameraMovementManager.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Gameplay/Effects.h"
#include "Game/Gameplay/FieldMarkers.h"
#include "Game/Gameplay/Tutorial/TutorialGameplay.h"
#include "Game/Gameplay/Tutorial/TutorialLiterals.h"
#include "Game/Gameplay/Tutorial/TutorialManager.h"
#include "Game/Gameplay/Weather.h"
#include "Game/Screens/PlayCanvas.h"
#include "Game/Screens/PrizeMachine.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Cameras/Camera.h"
#include "Runtime/Filters/Renderer/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/GameData/ParticleLooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Shaders/Material.h"
#include "Tools/GameData/AudioContent.h"
#include "Tools/GameData/CanvasMaker.h"
#include "Tools/GameData/CharacterRig.h"
#include "Tools/GameData/CostumeImagesContent.h"
#include "Tools/GameData/GroundContent.h"
#include "Tools/GameData/GroundPlans.h"
#include "Tools/GameData/SceneBuilder.h"

using namespace GameLiterals;

namespace
{
constexpr int kDotsPerSet = 40;
constexpr float kGroundSpacing = 20.0f;

using GO = WriterCanvasMaker::GO;
template<class T>
Ref<T> Wrap(Object& object)
{
    return SceneBuilder::Wrap<T>(object);
}
GameObject& Native(const GO& go) { return *static_cast<GameObject*>(go->m_CachedPtr); }
} // namespace

bool AddTutorialSceneContent(SceneBuilder& b, std::string& error)
{
    using namespace Golf;
    using VeltoEngine::Color;
    using VeltoEngine::Transform;

    // The camera: the main camera, sized to the screen, looking at ground 0 from (0, 0, -10).
    GameObject& cameraObject = b.Make("Main Camera", 0, 0);
    cameraObject.FindTransform()->SetLocalPosition(Vector3f(0, 0, -10));
    cameraObject.SetTag(5);
    Camera& camera = b.Add<Camera>(cameraObject);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(6.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.45f, 0.7f, 0.95f, 1));
    camera.SetNear(0.3f);
    camera.SetFar(100.0f);
    b.Script<CameraSize>(cameraObject);

    // The sound manager first, so it is awake when the tutorial starts the music.
    const AudioContentKit audio{[&](const char* name, float x, float y, GameObject* parent) -> GameObject& { return b.Make(name, x, y, parent); },
                                [&](GameObject& go) { return b.Script<SoundManager>(go); }, [&](Object& asset) { b.AddAsset(asset); }};
    if (!AddAudioContent(audio, error))
        return false;
    // Objects made first wake last: the sound manager wakes before the scripts that start the music.
    b.SetExecutionOrder<SoundManager>(-100);

    Sprite& ballSprite = b.MakeSprite("TutorialBall", {255, 255, 255}, true);
    Sprite& dotSprite = b.MakeSprite("TutorialDot", {255, 240, 120}, true);
    Sprite& cloudSprite = b.MakeSprite("TutorialCloud", {250, 250, 255}, true);

    // The managers.
    GameObject& tutorialObject = b.Make("TutorialManager", 0, 0);
    Ref<TutorialManager> tutorial = b.Script<TutorialManager>(tutorialObject);
    Ref<TUIManager> tui = Manager<TUIManager>(b, "TUIManager");
    Ref<TStageManager> stage = Manager<TStageManager>(b, "TStageManager");
    Ref<TCloudManager> clouds = Manager<TCloudManager>(b, "TCloudManager");
    Ref<TCameraMovementManager> cameraMove = Manager<TCameraMovementManager>(b, "TCameraMovementManager");
    Ref<TDwarfManager> dwarf = Manager<TDwarfManager>(b, "TDwarfManager");
    Ref<SplatterManager> splatter = Manager<SplatterManager>(b, "SplatterManager");
    Ref<Ball_Lenth> trail = Manager<Ball_Lenth>(b, "BallTrail");
    Ref<fx_Effect> holeEffect = Manager<fx_Effect>(b, "HoleEffect");
    Ref<fx_Effect> perfectEffect = Manager<fx_Effect>(b, "PerfectEffect");
    Ref<TFailCheckMachine> fail = Manager<TFailCheckMachine>(b, "TFailCheckMachine");
    Ref<TPuttingManager> putting = Manager<TPuttingManager>(b, "TPuttingManager");
    Ref<TTrajectoryManager> aim = Manager<TTrajectoryManager>(b, "TTrajectoryManager");

    // The persistent root's prefab: inactive, so the name lookup misses it and the tutorial makes
    // the root when no earlier scene did.
    GameObject& rootPrefab = b.Make(kPersistentRootName, 0, 0);
    AddCostumeImages(b, rootPrefab, b.Script<DontDestroyManager>(rootPrefab));
    b.Script<ProbabilityGotchaManager>(rootPrefab);
    rootPrefab.SetSelfActiveFlag(false);

    // The ball: a white disc with a body, a circle and a bouncy material.
    GameObject& ballObject = b.Make("Ball", 0, 0);
    ballObject.SetTag(uint16_t(GameTagOf(kTagBall)));
    SpriteRenderer& ballRenderer = b.Draw(ballObject, ballSprite, 0.4f, 0.4f, 5);
    Rigidbody2D& body = b.Add<Rigidbody2D>(ballObject);
    body.SetMass(1.0f);
    body.SetAngularDrag(4.0f);
    body.SetGravityScale(0.99f);
    CircleCollider2D& circle = b.Add<CircleCollider2D>(ballObject);
    circle.SetRadius(0.5f);
    PhysicsMaterial2D* material = Object::Produce<PhysicsMaterial2D>();
    material->Reset();
    material->SetName("TutorialBall");
    b.AddAsset(*material);
    circle.SetMaterial(material->GetInstanceID());
    Ref<TBallManager> ball = b.Script<TBallManager>(ballObject);
    Ref<Transform> ballTransform = Wrap<Transform>(*ballObject.FindTransform());

    // The three grounds side by side on the field root, on the play scene's turf: flat, the second
    // lesson's with a pond before the hole. They are active from the start, so their turf is built
    // as the scene loads.
    GameObject& fieldRoot = b.Make("FieldRoot", 0, 0);
    auto grounds = System::Array<Ref<GroundInfo>>::New(3);
    const GroundLook look = MakeGroundLook(b);
    const std::vector<groundplans::GroundPlan>& plans = groundplans::TutorialGroundPlans();
    if (const std::string fault = groundplans::PlansFault(plans); !fault.empty())
    {
        error = "The tutorial's grounds cannot be built:\n" + fault;
        return false;
    }
    for (int index = 0; index < 3; ++index)
    {
        const float holeX = plans[(size_t)index].holeX;
        GameObject& root = b.Make(("TutorialGround" + std::to_string(index)).c_str(), kGroundSpacing * index, 0, &fieldRoot);
        Ref<GroundInfo> info = b.Script<GroundInfo>(root);
        info->index = index;
        AddGroundTurf(b, root, plans[(size_t)index], look);
        // The turf reaches below the view, so the out area is the play scene's wall behind the tee.
        b.Area(b.Make("OutArea", groundplans::kLeftX - 1.0f, 5.0f, &root), kTagOut, 2.0f, 60.0f);
        b.Area(b.Make("OutSecondArea", 10.5f, 0, &root), kTagOutSecond, 1.0f, 40.0f);
        info->teePoint = Wrap<Transform>(*b.Make("Tee", kTeeX, -2.3f, &root).FindTransform());
        info->startPoint = Wrap<Transform>(*b.Make("Start", -5.0f, -2.3f, &root).FindTransform());
        info->windPoint = Wrap<Transform>(*b.Make("WindPoint", holeX, -1.5f, &root).FindTransform());
        (*grounds)[index] = info;
    }

    // Two sets of dots, hidden until an aim shows them.
    auto dots = [&](const char* name) {
        GameObject& set = b.Make(name, 0, 0);
        auto array = System::Array<Ref<PointInfo>>::New(kDotsPerSet);
        for (int i = 0; i < kDotsPerSet; ++i)
        {
            GameObject& d = b.Make("Dot", 0, 0, &set);
            SpriteRenderer& renderer = b.Draw(d, dotSprite, 0.18f, 0.18f, 10);
            Ref<PointInfo> point = b.Script<PointInfo>(d);
            point->sprite = Wrap<VeltoEngine::SpriteRenderer>(renderer);
            (*array)[i] = point;
            d.SetSelfActiveFlag(false);
        }
        return array;
    };
    aim->dotsA = dots("DotsA");
    aim->dotsB = dots("DotsB");
    aim->currentDots = aim->dotsB;

    GameObject& zoneA = b.Make("CancelZoneA", -6, 5);
    b.Add<Animator>(zoneA);
    GameObject& zoneB = b.Make("CancelZoneB", 6, 5);
    b.Add<Animator>(zoneB);
    GameObject& aimA = b.Make("AimMarkA", 0, 0);
    GameObject& aimB = b.Make("AimMarkB", 0, 0);
    GameObject& cancelEffect = b.Make("CancelEffect", 0, 0);
    GameObject& cancelAnchor = b.Make("CancelAnchor", 0, 0);

    // The figure beside the tee and the dwarfs at the holes' side, as the play scene has them; the
    // relay beside the figure's and the shout's animators passes their events to the tutorial's
    // screen controller.
    const characterrig::Maker maker{
        [&](const char* name, float x, float y, GameObject& parent) -> GameObject& { return b.Make(name, x, y, &parent); },
        [&](const char* name, characterrig::Colour c, bool disc) -> Sprite& { return b.SharedSprite(name, {c.r, c.g, c.b}, disc); },
        [&](GameObject& go, Sprite& sprite, float w, float h, int order) { b.Draw(go, sprite, w, h, order); },
        [&](Object& asset) { b.AddAsset(asset); }};
    auto animate = [&](GameObject& go, AnimatorController& controller) -> Animator& {
        Animator& animator = b.Add<Animator>(go);
        animator.SetRuntimeAnimatorController(&controller);
        return animator;
    };
    GameObject& figure = b.Make("Figure", 0, 0);
    const characterrig::figure::Parts parts = characterrig::figure::Build(maker, figure);
    Ref<PlayerManager> player = b.Script<PlayerManager>(figure);
    player->playerAnimator = Wrap<VeltoEngine::Animator>(animate(figure, characterrig::figure::Controller(maker, parts)));
    b.Script<EventChecker>(figure)->tuiManager = tui;
    Velto::Material* figureMaterial = Object::Produce<Velto::Material>();
    figureMaterial->Reset();
    figureMaterial->SetName("TutorialFigure");
    b.AddAsset(*figureMaterial);
    player->playerMaterial = Wrap<VeltoEngine::Material>(*figureMaterial);

    GameObject& shout = b.Make("DwarfShout", 0, 0);
    characterrig::dwarf::BuildShout(maker, shout);
    dwarf->shoutAnimator = Wrap<VeltoEngine::Animator>(animate(shout, characterrig::dwarf::ShoutController(maker)));
    b.Script<EventChecker>(shout)->tuiManager = tui;
    shout.SetSelfActiveFlag(false);
    dwarf->shoutObject = Wrap<VeltoEngine::GameObject>(shout);
    dwarf->dwarfAnimators = System::Array<Ref<VeltoEngine::Animator>>::New(4);
    AnimatorController& dwarfController = characterrig::dwarf::Controller(maker);
    const characterrig::Colour coats[4] = {{150, 90, 50}, {90, 110, 170}, {160, 120, 40}, {120, 70, 130}};
    for (int i = 0; i < 4; ++i)
    {
        GameObject& d = b.Make(("Dwarf" + std::to_string(i)).c_str(), 5.5f + 0.6f * i, -2.5f);
        characterrig::dwarf::Build(maker, d, ("DwarfCoat" + std::to_string(i)).c_str(), coats[i]);
        (*dwarf->dwarfAnimators)[i] = Wrap<VeltoEngine::Animator>(animate(d, dwarfController));
    }

    // Five clouds far behind the field.
    clouds->upperClouds = System::Array<Ref<VeltoEngine::Transform>>::New(3);
    clouds->lowerClouds = System::Array<Ref<VeltoEngine::Transform>>::New(2);
    for (int i = 0; i < 5; ++i)
    {
        const std::string name = (i < 3 ? "UpperCloud" : "LowerCloud") + std::to_string(i < 3 ? i : i - 3);
        GameObject& cloud = b.Make(name.c_str(), 0, 0);
        b.Draw(cloud, cloudSprite, i < 3 ? 2.8f : 2.2f, i < 3 ? 1.4f : 1.1f, -5);
        (*(i < 3 ? clouds->upperClouds : clouds->lowerClouds))[i < 3 ? i : i - 3] = Wrap<Transform>(*cloud.FindTransform());
    }

    // Splatters, the splash, the trail and the hole effects.
    splatter->splatterEffects = System::Array<Ref<VeltoEngine::GameObject>>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        GameObject& mark = b.Make(("Splatter" + std::to_string(i)).c_str(), 0, 0);
        b.Draw(mark, b.MakeSprite("TutorialSplatter", {120, 90, 50}, true), 0.5f, 0.2f, 4);
        mark.SetSelfActiveFlag(false);
        (*splatter->splatterEffects)[i] = Wrap<VeltoEngine::GameObject>(mark);
    }
    GameObject& splash = b.Make("Splash", 0, 0);
    b.Draw(splash, b.MakeSprite("TutorialSplash", {90, 160, 240}, true), 0.8f, 0.5f, 6);
    splash.SetSelfActiveFlag(false);
    splatter->splashEffect = Wrap<VeltoEngine::GameObject>(splash);
    const ParticleMaker particles = [&](GameObject& go, const ParticleLook& look) -> ParticleSystem& { return AddDrawnParticles(b, go, look); };
    AttachBallTrail(particles, trail, ballObject);
    for (const Ref<fx_Effect>* effect : {&holeEffect, &perfectEffect})
    {
        (*effect)->fireworks = System::Array<Ref<VeltoEngine::GameObject>>::New(0);
        AttachHoleSparks(particles, [&](const char* name, GameObject& parent) -> GameObject& { return b.Make(name, 0, 0, &parent); }, *effect);
    }

    // The wiring of the gameplay.
    Ref<VeltoEngine::Camera> cameraScript = Wrap<VeltoEngine::Camera>(camera);
    Ref<VeltoEngine::Rigidbody2D> bodyScript = Wrap<VeltoEngine::Rigidbody2D>(body);
    ball->trail = trail;
    ball->trajectoryManager = aim;
    ball->splatterManager = splatter;
    ball->failCheckMachine = fail;
    ball->dwarfManager = dwarf;
    ball->stageManager = stage;
    ball->cameraMovementManager = cameraMove;
    ball->tuiManager = tui;
    ball->shakeTarget = Wrap<Transform>(*cameraObject.FindTransform());
    ball->body = bodyScript;
    ball->ballCollider = Wrap<VeltoEngine::Collider2D>(circle);
    ball->perfectEffect = perfectEffect;
    ball->holeEffect = holeEffect;
    ball->ballSprite = Wrap<VeltoEngine::SpriteRenderer>(ballRenderer);

    aim->aimCamera = cameraScript;
    aim->puttingManager = putting;
    aim->cameraMovementManager = cameraMove;
    aim->ballBody = bodyScript;
    aim->cancelAnchor = Wrap<Transform>(*cancelAnchor.FindTransform());
    aim->zoneAnimatorA = Wrap<VeltoEngine::Animator>(*zoneA.QueryComponent<Animator>());
    aim->zoneAnimatorB = Wrap<VeltoEngine::Animator>(*zoneB.QueryComponent<Animator>());
    aim->aimObjectA = Wrap<VeltoEngine::GameObject>(aimA);
    aim->aimObjectB = Wrap<VeltoEngine::GameObject>(aimB);
    aim->cancelEffect = Wrap<VeltoEngine::GameObject>(cancelEffect);

    putting->ballBody = bodyScript;
    putting->stageManager = stage;
    putting->ballManager = ball;
    putting->trajectoryManager = aim;
    putting->playerManager = player;
    putting->dwarfManager = dwarf;
    putting->cameraMovementManager = cameraMove;
    putting->failCheckMachine = fail;
    putting->ballTrail = trail;
    putting->splatterSmall = Wrap<VeltoEngine::GameObject>(b.Make("SplatSmall", 0, 0));
    putting->splatterMedium = Wrap<VeltoEngine::GameObject>(b.Make("SplatMedium", 0, 0));
    putting->splatterLarge = Wrap<VeltoEngine::GameObject>(b.Make("SplatLarge", 0, 0));

    fail->stageManager = stage;
    fail->ballManager = ball;
    fail->ballTransform = ballTransform;
    fail->ballBody = bodyScript;

    cameraMove->mainCamera = cameraScript;
    cameraMove->ballTransform = ballTransform;
    cameraMove->trajectoryManager = aim;

    dwarf->mainCamera = cameraScript;
    dwarf->stageManager = stage;
    dwarf->cameraMovementManager = cameraMove;
    dwarf->trajectoryManager = aim;
    dwarf->ballTransform = ballTransform;
    dwarf->ballBody = bodyScript;

    stage->playerManager = player;
    stage->ballManager = ball;
    stage->trajectoryManager = aim;
    stage->cameraMovementManager = cameraMove;
    stage->grounds = grounds;
    stage->fieldRoot = Wrap<VeltoEngine::GameObject>(fieldRoot);

    // The tutorial canvas.
    CanvasSceneHooks hooks = CanvasHooksOf(b);
    WriterCanvasMaker m(hooks, "TutorialCanvas");
    const GO root = m.Root();
    const Color theme = PlayCanvas::Theme();
    const Color white = PlayCanvas::White();
    const Color clear(1, 1, 1, 0);
    auto node = [&](const char* name, const GO& parent, float x, float y, float w, float h, bool shown = true) {
        const GO go = m.Node(name, parent, x, y, w, h);
        m.SetActive(go, shown);
        return go;
    };
    auto text = [&](const char* name, const GO& parent, float x, float y, const char* words, int size, bool shown = true) {
        const GO go = node(name, parent, x, y, 600, size * 1.5f, shown);
        return m.AddText(go, words, size, white);
    };
    auto graphic = [](const auto& component) { return Ref<VeltoEngine::UI::Graphic>(component.Get()); };
    // A button: a background image (the raycast target) with its label, its relay naming it.
    auto button = [&](int number, const GO& parent, float x, float y, const char* label, Ref<VeltoEngine::UI::Graphic>* background,
                      Ref<VeltoEngine::UI::Graphic>* labelGraphic, float width = 360.0f) {
        const GO go = node(TutorialLiterals::kButtonNames[number], parent, x, y, width, 100);
        Ref<VeltoEngine::UI::Graphic> image = graphic(m.AddImage(go, theme));
        Ref<VeltoEngine::UI::Graphic> words = graphic(m.AddText(node("Label", go, 0, 0, width, 100), label, 40, white));
        if (background)
            *background = image;
        if (labelGraphic)
            *labelGraphic = words;
        Ref<TUIButtonRelay> relay = b.Script<TUIButtonRelay>(Native(go));
        relay->tuiManager = tui;
        relay->buttonName = ManagedStringNew(TutorialLiterals::kButtonNames[number]);
        return go;
    };

    // The score and the step hints sit under the title's backdrop.
    tui->scoreText = text("Score", root, 0, 440, "0", 96, false);
    const char* hints[3] = {"Press, drag to aim, let go to shoot.", "Mind the pond", "One more: sink it!"};
    Ref<VeltoEngine::GameObject>* hintFields[3] = {&tutorial->stepHint1, &tutorial->stepHint2, &tutorial->stepHint3};
    for (int i = 0; i < 3; ++i)
        *hintFields[i] = text(("StepHint" + std::to_string(i + 1)).c_str(), root, 0, 260, hints[i], 36, false)->get_gameObject();
    // Only the buttons take the pointer: a press anywhere else on the lesson is an aim.
    m.PassPointer(tui->scoreText->get_gameObject());
    for (Ref<VeltoEngine::GameObject>* hint : hintFields)
        m.PassPointer(*hint);

    // The title card: the backdrop fades out at once, the title and the start button stay until
    // the start.
    const GO backdrop = node("TitleBackground", root, 0, 0, 640, 1136);
    tui->titleBackground = graphic(m.AddImage(backdrop, theme));
    const GO card = node("TitleCard", root, 0, 0, 640, 1136);
    tui->titleCard = card;
    const GO title = node("Title", card, 0, 240, 600, 200);
    tui->titleGraphic = graphic(m.AddText(title, "GOLF", 120, white));
    m.PassPointer(backdrop);
    m.PassPointer(title);
    tui->titleAnimator = m.AddAnimator(title);
    const GO titleUp = node("TitleUp", root, 0, 420, 600, 80);
    m.AddText(titleUp, "Lesson", 48, white);
    m.PassPointer(titleUp);
    tui->titleUpAnimator = m.AddAnimator(titleUp);
    const GO start = button(0, card, 0, -200, "START", nullptr, nullptr);
    tui->startButtonAnimator = m.AddAnimator(start);

    // The closing sequence: banner, effect, the end panel with the start-game button, the
    // free-coin button the closing animation's event shows, the free-coin panel and its result.
    tui->finishBanner = text("FinishBanner", root, 0, 300, "Well done!", 72, false)->get_gameObject();
    tui->finishEffect = node("FinishEffect", root, 0, 300, 10, 10, false);
    tutorial->finishAnimator = m.AddAnimator(tui->finishBanner);
    m.PassPointer(tui->finishBanner);
    const GO endPanel = node("EndPanel", root, 0, -120, 600, 600, false);
    m.AddImage(endPanel, Color(0, 0, 0, 0.5f));
    tui->endPanel = endPanel;
    tui->freeCoinButton = button(2, endPanel, 0, 120, "FREE COINS", &tui->buttonBackground2, &tui->buttonLabel2);
    m.SetActive(tui->freeCoinButton, false);
    button(3, endPanel, 0, -160, "PLAY", &tui->buttonBackground3, &tui->buttonLabel3);
    const GO freeCoinPanel = node("FreeCoinPanel", endPanel, 0, 120, 560, 160);
    tui->freeCoinPanelAnimator = m.AddAnimator(freeCoinPanel);
    tui->freeCoinText = text("FreeCoinText", freeCoinPanel, 0, 0, "", 64);
    tui->freeCoinRollAnimator = m.AddAnimator(tui->freeCoinText->get_gameObject());
    tui->coinResultPanel = text("CoinResult", endPanel, 0, 20, "Coins shown only", 28, false)->get_gameObject();
    tui->coinAnimator = m.AddAnimator(node("CoinAnimation", root, 0, 440, 10, 10));
    // The score label's animation: its clip raises the score event a moment in, which the relay
    // beside it passes to the controller, so the label counts the holes as the play scene's does.
    ::GameObject& scoreObject = Native(tui->scoreText->get_gameObject());
    Animation& scoreAnimation = b.Add<Animation>(scoreObject);
    scoreAnimation.SetPlayAutomatically(false);
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        clip->Reset();
        clip->SetName("TutorialScore");
        clip->SetLegacy(true);
        FloatCurve range;
        range.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
        range.curve.AddKey(KeyframeTpl<float>(0.5f, 1.0f));
        range.attribute = "m_Unbound";
        range.classID = 4;
        clip->GetFloatCurves().push_back(range);
        AnimationEvent event;
        event.time = 0.2f;
        event.functionName = "ScoreTextEvent";
        clip->GetEvents().push_back(event);
        b.AddAsset(*clip);
        scoreAnimation.GetAnimations().push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
        scoreAnimation.SetClip(clip->GetInstanceID());
    }
    b.Script<EventChecker>(scoreObject)->tuiManager = tui;
    tui->scoreAnimation = Wrap<VeltoEngine::Animation>(scoreAnimation);

    // Pop-ups: the step pop-up (kind 4) and the quit pop-up (kind 3), over everything of the
    // lesson and its closing panels; the quit pop-up's two buttons side by side inside it.
    const GO stepPopup = node("StepPopup", root, 0, 0, 560, 400, false);
    m.AddImage(stepPopup, Color(0, 0, 0, 0.7f));
    button(1, stepPopup, 0, -100, "OK", &tui->buttonBackground1, &tui->buttonLabel1);
    tui->stepPopup = stepPopup;
    const GO quitPopup = node("QuitPopup", root, 0, 0, 560, 420, false);
    m.AddImage(quitPopup, Color(0, 0, 0, 0.7f));
    text("QuitText", quitPopup, 0, 100, "Quit the game?", 44);
    button(4, quitPopup, -135, -100, "YES", &tui->buttonBackground4, &tui->buttonLabel4, 240.0f);
    button(5, quitPopup, 135, -100, "NO", &tui->buttonBackground5, &tui->buttonLabel5, 240.0f);
    tui->quitPopup = quitPopup;

    // The loading screen and the shutter cover everything.
    const GO loading = node("LoadingScreen", root, 0, 0, 640, 1136, false);
    m.AddImage(loading, theme);
    text("LoadingText", loading, 0, 0, "Loading...", 48);
    tui->loadingScreen = loading;
    const GO shutter = node("Shutter", root, 0, 0, 640, 1136, false);
    ball->shutterGraphic = graphic(m.AddImage(shutter, clear));
    tui->playerManager = player;

    tutorial->tuiManager = tui;
    tutorial->stageManager = stage;
    tutorial->playerManager = player;
    tutorial->trajectoryManager = aim;
    tutorial->cloudManager = clouds;
    tutorial->persistentRootPrefab = Wrap<VeltoEngine::GameObject>(rootPrefab);

    // The animation events of the scene's clips reach the tutorial's controller.
    b.Script<EventChecker>(b.Make("EventChecker", 0, 0))->tuiManager = tui;
    return true;
}
