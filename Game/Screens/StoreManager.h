// The costume store: every offered costume on a page-snapped scroll list, the centred one shown
// large with its name, state and unlock condition, and the owned-costume list of the whole game.
// One instance survives scene loads.
#pragma once

#include <string>

#include "Platform/Managed/ManagedCollections.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Material/Material.h"
#include "Runtime/ScriptMath/Color.h"

namespace VeltoEngine::UI
{
struct Text;
struct Image;
struct Graphic;
} // namespace VeltoEngine::UI
namespace Golf
{
struct ScrollRectSnap;

// One item slot of the store's list.
struct CostumeObject : VeltoEngine::MonoBehaviour
{
    int32_t costumeId = 0;
    Ref<ManagedString> costumeName;
    Ref<VeltoEngine::UI::Image> itemImage;
    Ref<VeltoEngine::UI::Graphic> specialMark;
    Ref<VeltoEngine::Material> lockedMaterial;

    void Setup(int32_t id, Ref<ManagedString> name);
    void SetSelected(bool locked);
};

struct StoreManager : VeltoEngine::MonoBehaviour
{
    typedef System::Collections::Generic::List<Ref<ManagedString>> Ids;
    typedef System::Collections::Generic::Dictionary<int32_t, Ref<VeltoEngine::GameObject>> Slots;
    typedef System::Collections::Generic::Dictionary<int32_t, int32_t> Positions;

    Ref<VeltoEngine::GameObject> storePanel;
    Ref<VeltoEngine::GameObject> listContent;
    Ref<VeltoEngine::UI::Text> nameText;
    Ref<VeltoEngine::UI::Text> countText;
    VeltoEngine::Color currentColour = VeltoEngine::Color(1, 1, 1, 1);
    VeltoEngine::Color ownedColour = VeltoEngine::Color(1, 1, 1, 1);
    VeltoEngine::Color lockedColour = VeltoEngine::Color(1, 1, 1, 1);
    Ref<VeltoEngine::GameObject> wearButton;
    Ref<VeltoEngine::GameObject> shareButton;
    Ref<VeltoEngine::GameObject> challengeLockPanel;
    Ref<VeltoEngine::GameObject> scoreLockPanel;
    Ref<VeltoEngine::UI::Text> conditionText;
    Ref<VeltoEngine::GameObject> pictureFrame;
    Ref<VeltoEngine::GameObject> challengeMark;
    Ref<VeltoEngine::GameObject> scoreMark;
    Ref<VeltoEngine::Material> lockedMaterial;
    Ref<VeltoEngine::UI::Image> pictureImage;
    Ref<VeltoEngine::UI::Graphic> scoreMarkGraphic;
    Ref<VeltoEngine::GameObject> centerPreview;
    Ref<VeltoEngine::UI::Image> centerImage;
    Ref<VeltoEngine::UI::Graphic> specialMark;
    Ref<Ids> ownedIds;
    Ref<Slots> itemsById;
    Ref<ScrollRectSnap> snapper;
    Ref<VeltoEngine::GameObject> currentItem;
    Ref<VeltoEngine::GameObject> centerItem;
    Ref<VeltoEngine::Coroutine> centerAnimation;
    Ref<Positions> idsByPosition;
    static inline Ref<StoreManager> instance;

    StoreManager();
    void Awake();
    void Start() { Refresh(); }
    void OnDestroy();

    void SetVisible(bool shown);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void Refresh();
    void BuildList();
    void UpdateCountText();
    void SetCenterObject(Ref<VeltoEngine::GameObject> slot);
    void ShowCenterDetail(int32_t id);
    void ShowCenterButtons(int32_t id);
    void ShowCenterName(int32_t id);
    void ShowSpecialMark(int32_t id);
    ManagedCoroutine CoCenterObjectAnimation(float stepWait);
    void UnlockCostume(int32_t id);
    bool IsOwned(int32_t id);
    Ref<ManagedString> GetOwnedCostumesString();
    // Adds an id to the owned list without saving (the prize machine and the unlock check save).
    void AddOwned(int32_t id);
    int32_t get_currentCostumeId();
    static int32_t GetCostumeId(Ref<VeltoEngine::GameObject> slot);
    static int32_t CountOfferedCostumes();

    void OnWearButton();
    void OnShareButton();
    void OnCloseButton();
    void OnLockedButton();

    // The costume's unlock condition when it is exactly one number, else -1.
    static int32_t SingleCondition(int32_t id);
    // Condition row c's description filled with its values; the not-used ones are left out
    // unless keepUnused.
    static std::string ConditionDescription(int32_t row, bool keepUnused);
    static std::string CostumeName(int32_t id);
};
} // namespace Golf
