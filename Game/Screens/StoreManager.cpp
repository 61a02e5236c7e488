/*
 * Shows the costumes on offer as a list of slots with a large preview of the centred one, and
 * handles wearing, sharing and unlocking them. SetVisible opens the panel and calls Refresh, which
 * reads the owned ids from the user table, builds the slots from the costume table and centres the
 * worn costume. SetCenterObject is then the hub: it moves the preview to a slot and updates the
 * details, buttons, name and marks for its id. ownedIds decides locked or owned throughout, so it
 * has to be filled before anything is drawn. centerItem is the slot in the middle and currentItem
 * the one treated as worn; the two differ while the player browses.
 */
#include "Game/Screens/StoreManager.h"
#include "Game/GameUnit.h"
#include "Game/Gameplay/RoundEvents.h"

#include <vector>

#include "Game/GameLiterals.h"
#include "Game/GameScript.h"
#include "Game/Gameplay/Characters.h"
#include "Game/Screens/CostumeRules.h"
#include "Game/Screens/Costumes.h"
#include "Game/Screens/ScrollRectSnap.h"
#include "Game/Screens/SoundManager.h"
#include "Game/Screens/TitleScene.h"
#include "Game/Screens/WBManager.h"
#include "Game/Services/GameServices.h"
#include "Game/Services/ShareManager.h"
#include "Platform/Managed/ManagedException.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Sprite/Sprite.h"
#include "UI/Core/Graphic.h"
#include "UI/Core/Image.h"
#include "UI/Core/Text.h"

using namespace Golf;

namespace
{
using VeltoEngine::GameObject;
using VeltoEngine::Vector3;

// Column keys, the not-used marker, the texts of the store.
constexpr const char* kCostumeName = "Name";
constexpr const char* kCostumeCondition = "Condition";
// A position of -1 keeps a costume out of the store; BuildList and CountOfferedCostumes both go by
// it.
constexpr const char* kCostumeStorePosition = "StorePosition";
// The order matters: ConditionDescription hands the values to the format's numbered places in this
// sequence.
constexpr const char* kConditionValues[3] = {"Value1", "Value2", "Value3"};
constexpr const char* kConditionFormat = "Format";
// Compared as text with the condition values, whereas the store position is compared as a number.
constexpr const char* kNotUsed = "-1";
constexpr const char* kCountFormat = "{0} / {1}";
constexpr const char* kColourFormat = "<color=#{0}>{1}</color>";
constexpr const char* kShareTitle = "Golf";
constexpr const char* kShareMessageFormat = "I play golf as {0}!";
constexpr int32_t kStoreShareEvent = 2;


// Ids 39 to 43, both ends included, carry an extra mark graphic that has to be switched along with
// the costume image.
bool Special(int32_t id) { return id >= 39 && id <= 43; }

// The costume id is the row number in the table. The result points into the table, so it must not
// be kept across a reload, and callers have to handle null.
const std::string* CostumeCell(int32_t id, const char* column)
{
    if (id < 0 || (size_t)id >= WBManager::costumeTable.size())
        return nullptr;
    return WBManager::costumeTable[(size_t)id].Find(column);
}

// The persistent root's costume sprites, or null.
Ref<System::Array<Ref<VeltoEngine::Sprite>>> CostumeSprites()
{
    DontDestroyManager* root = DontDestroyManager::instance.Get();
    if (!root || !root->imageContainer)
        return nullptr;
    return root->imageContainer->costumeSprites;
}

Ref<VeltoEngine::GameObject> ObjectOf(const Ref<VeltoEngine::UI::Graphic>& graphic)
{
    return graphic->get_gameObject();
}
void SetMaterial(const Ref<VeltoEngine::UI::Graphic>& graphic, const Ref<VeltoEngine::Material>& material)
{
    graphic->set_material(material);
}
// An object without an Animator is passed over, so the effect is optional for each object.
void FireAppear(const Ref<GameObject>& go)
{
    if (Ref<VeltoEngine::Animator> animator = go->GetComponent<VeltoEngine::Animator>())
        animator->SetTrigger(S(GameLiterals::kAppear));
}
// The first UI image on the slot or its children.
Ref<VeltoEngine::UI::Image> SlotImage(const Ref<GameObject>& slot)
{
    return slot->GetComponentInChildren<VeltoEngine::UI::Image>();
}

// Replaces numbered places with arguments. With "{0} / {1}" and the arguments 3 and 40 the result
// is "3 / 40". A number with no argument disappears, while braces around anything but digits are
// copied as they are. Inserted text is not scanned again, so braces inside a costume name stay
// untouched.
std::string Fill(const std::string& format, const std::vector<std::string>& args)
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == '{')
        {
            const size_t close = format.find('}', i);
            // An unclosed brace or an empty pair is no place and falls through to the plain copy
            // below.
            if (close != std::string::npos && close > i + 1)
            {
                const std::string index = format.substr(i + 1, close - i - 1);
                if (index.find_first_not_of("0123456789") == std::string::npos)
                {
                    const size_t n = std::stoul(index);
                    if (n < args.size())
                        out += args[n];
                    // Moves to the closing brace; the loop's own step then goes past it.
                    i = close;
                    continue;
                }
            }
        }
        out += format[i];
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CostumeObject

void CostumeObject::Setup(int32_t id, Ref<ManagedString> name)
{
    // The id is stored even when no sprite is found for it, so GetCostumeId works without a
    // picture.
    costumeId = id;
    costumeName = name;
    Ref<System::Array<Ref<VeltoEngine::Sprite>>> sprites = CostumeSprites();
    // The id doubles as the sprite index. When a check fails, the image keeps the sprite it had.
    if (sprites && id >= 0 && id < sprites->get_Length() && (*sprites)[id] && itemImage)
        itemImage->set_sprite((*sprites)[id]);
}

// The argument says whether the costume is locked, not whether it is selected: true puts the
// locked material on, false takes it off by setting null.
void CostumeObject::SetSelected(bool locked)
{
    Ref<VeltoEngine::Material> material = locked ? lockedMaterial : nullptr;
    if (itemImage)
        itemImage->set_material(material);
    if (specialMark)
        specialMark->set_material(material);
}

// ---------------------------------------------------------------------------------------------
// StoreManager

StoreManager::StoreManager()
{
    // Created here as well as in Awake, so the collections can be used on an object that has not
    // woken yet.
    ownedIds = ManagedNew<Ids>();
    itemsById = ManagedNew<Slots>();
    idsByPosition = ManagedNew<Positions>();
}

void StoreManager::Awake()
{
    // Created only when absent, so a collection that already exists keeps its contents.
    if (!ownedIds)
        ownedIds = ManagedNew<Ids>();
    if (!itemsById)
        itemsById = ManagedNew<Slots>();
    if (!idsByPosition)
        idsByPosition = ManagedNew<Positions>();
    // The first instance wins here. A later one destroys itself and returns before it can claim
    // the field.
    if (instance && instance.Get() != this)
    {
        VeltoEngine::Object::Destroy(Ref<VeltoEngine::Object>(get_gameObject().Get()));
        return;
    }
    instance = this;
    // Only a root object survives the scene: one inside a scene's canvas would keep that canvas
    // and, through its references, the whole scene alive.
    if (!get_transform()->get_parent())
        VeltoEngine::Object::DontDestroyOnLoad(Ref<VeltoEngine::Object>(get_gameObject().Get()));
}

void StoreManager::OnDestroy()
{
    // A duplicate on its way out must not clear the field of the instance that stays.
    if (instance.Get() == this)
        instance = nullptr;
}

void StoreManager::SetVisible(bool shown)
{
    // Opening an open panel does nothing, so it neither rebuilds the list nor moves the player's
    // position in it.
    if (storePanel->get_activeSelf() == shown)
        return;
    // The panel must be active before Refresh, because SetCenterObject stops early while it is not
    // and the preview would stay as it was.
    storePanel->SetActive(shown);
    if (shown)
        Refresh();
}

// Rebuilds everything from the tables. The owned ids come first, since the list's locked looks and
// the count text are both drawn from them.
void StoreManager::Refresh()
{
    // Empty pieces are no entries, so an empty row owns nothing (and a stored ",5" owns 5).
    ownedIds->Clear();
    for (const std::string& piece : CostumeRules::OwnedPieces(WBManager::UserValue(UserRow::OwnedCostumes)))
        ownedIds->Add(S(piece));
    BuildList();
    UpdateCountText();
    const int32_t worn = WBManager::UserInt(UserRow::CostumeId);
    Ref<GameObject> slot;
    // A worn costume that is not on offer is logged. The list and the count are up to date by
    // then, but the centre keeps its earlier state.
    if (!itemsById->TryGetValue(worn, slot))
    {
        VeltoEngine::Debug::LogError(S("The worn costume " + std::to_string(worn) + " is not in the store"));
        return;
    }
    // Set before centring, because ShowCenterName compares against it to pick the colour of the
    // worn costume.
    currentItem = slot;
    SetCenterObject(slot);
    if (snapper)
    {
        snapper->StartSnap();
        // BuildList puts position j on child j, so the sibling index is also the page number.
        snapper->SnapToPage(slot->get_transform()->GetSiblingIndex());
    }
}

void StoreManager::BuildList()
{
    // Both maps start empty, since a rebuild adds the same positions and ids again.
    idsByPosition->Clear();
    itemsById->Clear();
    for (size_t row = 0; row < WBManager::costumeTable.size(); ++row)
    {
        const int32_t position = WBManager::CellInt(WBManager::costumeTable, (int32_t)row, kCostumeStorePosition);
        // Sorts the rows by position. If rows 0, 1 and 2 have the positions 1, -1 and 0, the map
        // holds 1 to 0 and 0 to 2, and the list shows costume 2 followed by costume 0.
        if (position != -1)
            idsByPosition->Add(position, (int32_t)row);
    }
    Ref<VeltoEngine::Transform> content = listContent->get_transform();
    // Because positions are looked up from 0 to count - 1, they must run without gaps; the
    // smallest has to be 0.
    const int32_t count = idsByPosition->get_Count();
    for (int32_t j = 0; j < count; ++j)
    {
        // A gap in the positions or too few children end the build with the runtime's error.
        Ref<GameObject> child = content->GetChild(j)->get_gameObject();
        const int32_t id = idsByPosition->get_Item(j);
        // A child without the component is still shown and entered in the map, but GetCostumeId
        // answers -1 for it.
        if (Ref<CostumeObject> item = child->GetComponent<CostumeObject>())
        {
            item->Setup(id, S(CostumeName(id)));
            // The argument is the locked state, hence the negation.
            item->SetSelected(!IsOwned(id));
            if (Special(id) && item->specialMark)
                ObjectOf(item->specialMark)->SetActive(true);
        }
        // Children past the count are not touched here and keep the state they had.
        child->SetActive(true);
        itemsById->Add(id, child);
    }
}

void StoreManager::UpdateCountText()
{
    // Filled in two passes: the first wraps the number of owned ids in the colour, the second sets
    // the result before the slash as a finished piece of text.
    const std::string owned = Fill(kColourFormat, {Cpp(currentColour.ToHexString()), std::to_string(ownedIds->get_Count())});
    countText->set_text(S(Fill(kCountFormat, {owned, std::to_string(CountOfferedCostumes())})));
}

void StoreManager::SetCenterObject(Ref<GameObject> slot)
{
    // Remembered even while the panel is closed, because UnlockCostume and the button handlers
    // work on this slot.
    centerItem = slot;
    if (!storePanel->get_activeSelf())
        return;
    const int32_t id = GetCostumeId(slot);
    // Stopped first so that two animations do not set the preview's scale against each other.
    if (centerAnimation)
        StopCoroutine(centerAnimation);
    centerAnimation = nullptr;
    // Undoes the previous centring, which had switched off that slot's image and mark. Going
    // through every slot saves remembering which one it was.
    itemsById->ForEach([](int32_t itemId, Ref<GameObject>& item) {
        if (Ref<VeltoEngine::UI::Image> image = SlotImage(item))
            image->set_enabled(true);
        if (Special(itemId))
            if (Ref<CostumeObject> costume = item->GetComponent<CostumeObject>(); costume && costume->specialMark)
                ObjectOf(costume->specialMark)->SetActive(true);
    });
    // A slot without a costume (id -1) is in no entry: the runtime's key error ends the update.
    Ref<GameObject> centred = itemsById->get_Item(id);
    Ref<VeltoEngine::UI::Image> image = SlotImage(centred);
    // The large preview takes the place of the slot's own image. Only the component is disabled,
    // not the object, so its sprite and material can still be read below.
    image->set_enabled(false);
    if (Special(id))
        if (Ref<CostumeObject> costume = centred->GetComponent<CostumeObject>(); costume && costume->specialMark)
            ObjectOf(costume->specialMark)->SetActive(false);
    centerImage->set_sprite(image->get_sprite());
    // The material is copied too, so a locked costume looks locked in the preview as well.
    centerImage->set_material(image->get_material());
    centerAnimation = StartCoroutine(Ref<ManagedObject>(CoCenterObjectAnimation(0.001f).Get()));
    ShowCenterDetail(id);
    ShowCenterButtons(id);
    ShowCenterName(id);
    // Plays on each centring while the panel is open, including the one Refresh makes on opening.
    SoundManager::PlaySfx(IsOwned(id) ? Sfx::StoreOwnedItem : Sfx::StoreLockedItem);
    ShowSpecialMark(id);
}

void StoreManager::ShowCenterDetail(int32_t id)
{
    // All three start hidden, and the branches below turn on what this costume needs, so nothing
    // stays over from the costume before.
    pictureFrame->SetActive(false);
    scoreMark->SetActive(false);
    challengeMark->SetActive(false);
    const bool owned = IsOwned(id);
    DontDestroyManager* root = DontDestroyManager::instance.Get();
    if (root && root->imageContainer)
        if (Ref<VeltoEngine::Sprite> picture = root->imageContainer->GetCostumePicture(id))
        {
            pictureFrame->SetActive(true);
            pictureImage->set_sprite(picture);
            pictureImage->set_material(owned ? nullptr : lockedMaterial);
        }
    // Conditions 3 to 8 use the challenge mark and 9 to 14 the score mark; other numbers, and -1
    // for a cell that is not one plain number, show neither.
    const int32_t c = SingleCondition(id);
    // The challenge mark goes away once the costume is owned, whereas the score mark stays and
    // merely loses the locked material. Condition 5 on an owned costume shows nothing, condition
    // 10 shows the mark in its normal look.
    if (c >= 3 && c <= 8)
        challengeMark->SetActive(!owned);
    else if (c >= 9 && c <= 14)
    {
        scoreMark->SetActive(true);
        SetMaterial(scoreMarkGraphic, owned ? nullptr : lockedMaterial);
    }
}

void StoreManager::ShowCenterButtons(int32_t id)
{
    // Without a costume the buttons keep their present state.
    if (id < 0)
        return;
    wearButton->SetActive(false);
    shareButton->SetActive(false);
    challengeLockPanel->SetActive(false);
    scoreLockPanel->SetActive(false);
    if (IsOwned(id))
    {
        wearButton->SetActive(true);
        shareButton->SetActive(true);
        // Fired after the button is switched on, since an Animator does not run on an inactive
        // object.
        FireAppear(wearButton);
        FireAppear(shareButton);
        return;
    }
    // A locked costume whose condition lies outside 3 to 14 leaves both buttons and both lock
    // panels off.
    const int32_t c = SingleCondition(id);
    if (c >= 3 && c <= 8)
        challengeLockPanel->SetActive(true);
    else if (c >= 9 && c <= 14)
    {
        scoreLockPanel->SetActive(true);
        // Unused values are left out, so the condition text does not show the -1 marker.
        conditionText->set_text(S(ConditionDescription(c, false)));
    }
}

void StoreManager::ShowCenterName(int32_t id)
{
    nameText->set_text(S(CostumeName(id)));
    const bool owned = IsOwned(id);
    VeltoEngine::Color colour = lockedColour;
    // Three cases: locked colour when not owned, current colour when the id is that of
    // currentItem, owned colour otherwise. The null check matters because UnlockCostume can leave
    // currentItem empty.
    if (owned)
        colour = currentItem && id == GetCostumeId(currentItem) ? currentColour : ownedColour;
    nameText->set_color(colour);
    if (centerItem)
        FireAppear(centerItem);
}

void StoreManager::ShowSpecialMark(int32_t id)
{
    if (!specialMark)
        return;
    // This is the manager's own mark. It appears for the centred costume while SetCenterObject has
    // switched off the mark on the slot.
    if (Special(id))
    {
        ObjectOf(specialMark)->SetActive(true);
        SetMaterial(specialMark, IsOwned(id) ? nullptr : lockedMaterial);
    }
    else
        ObjectOf(specialMark)->SetActive(false);
}

// Grows the preview from 0.7 to full size. t runs 0, 0.35, 0.70, 1.05, giving scales of 0.7,
// 0.805, 0.91 and 1, so there are three waits in between.
ManagedCoroutine StoreManager::CoCenterObjectAnimation(float stepWait)
{
    float t = 0.0f;
    Ref<VeltoEngine::Transform> preview = centerPreview->get_transform();
    for (;;)
    {
        // t is capped at 1 here because its last step overshoots to 1.05, which would make the
        // preview larger than full size.
        const float s = 0.7f + 0.3f * (t < 1.0f ? t : 1.0f);
        preview->set_localScale(Vector3(s, s, 0));
        if (t >= 1.0f)
        {
            // Writes exactly 1, free of the rounding in the sum above.
            preview->set_localScale(Vector3(1, 1, 0));
            co_return;
        }
        t += 0.35f;
        co_yield Wait(stepWait);
    }
}

void StoreManager::UnlockCostume(int32_t id)
{
    // A costume already owned causes no sound, no redraw and no save.
    if (IsOwned(id))
        return;
    // Has to come before the display calls, since each of them asks IsOwned.
    AddOwned(id);
    if (centerItem)
    {
        if (Ref<CostumeObject> item = centerItem->GetComponent<CostumeObject>())
            item->SetSelected(false);
        if (Ref<VeltoEngine::UI::Graphic> graphic = centerPreview->GetComponentInChildren<VeltoEngine::UI::Graphic>())
            graphic->set_material(nullptr);
    }
    Ref<GameObject> slot;
    // The unlocked costume becomes the current one, which gives its name the current colour. If it
    // has no slot in the store, currentItem is emptied.
    currentItem = itemsById->TryGetValue(id, slot) ? slot : nullptr;
    ShowCenterButtons(id);
    if (centerItem)
    {
        // From here on the display follows the centred slot, whose id is read anew and need not be
        // the id passed in.
        const int32_t centred = GetCostumeId(centerItem);
        ShowCenterDetail(centred);
        UpdateCountText();
        ShowCenterName(centred);
        SoundManager::PlaySfx(IsOwned(centred) ? Sfx::StoreOwnedItem : Sfx::StoreLockedItem);
        ShowSpecialMark(centred);
    }
    else
        UpdateCountText();
    // Saved last, when the owned list already holds the new id.
    WBManager::SaveUserData();
}

// Ids are kept as text and compared as text, so a stored "5" matches 5 but "05" does not. The
// search is linear and runs for each slot during a list build.
bool StoreManager::IsOwned(int32_t id)
{
    const std::string text = std::to_string(id);
    for (int32_t i = 0; i < ownedIds->get_Count(); ++i)
        if (Cpp((*ownedIds)[i]) == text)
            return true;
    return false;
}

void StoreManager::AddOwned(int32_t id)
{
    // Keeps an id from being listed twice, which would raise the number in the count text.
    if (!IsOwned(id))
        ownedIds->Add(S(std::to_string(id)));
}

// Joins the ids with commas in the order they were added: 0, 5 and 12 give "0,5,12". An empty list
// gives an empty string, which Refresh reads back as owning nothing.
Ref<ManagedString> StoreManager::GetOwnedCostumesString()
{
    std::string joined;
    for (int32_t i = 0; i < ownedIds->get_Count(); ++i)
        joined += (i ? "," : "") + Cpp((*ownedIds)[i]);
    return S(joined);
}

int32_t StoreManager::get_currentCostumeId() { return currentItem ? GetCostumeId(currentItem) : -1; }

// Answers -1 both for an empty slot and for one without a CostumeObject. Callers lean on this: no
// costume row has that number, so lookups with it find nothing.
int32_t StoreManager::GetCostumeId(Ref<GameObject> slot)
{
    if (!slot)
        return -1;
    Ref<CostumeObject> item = slot->GetComponent<CostumeObject>();
    return item ? item->costumeId : -1;
}

// Counts from the table with the same test BuildList uses, so the total does not depend on the
// slots being built.
int32_t StoreManager::CountOfferedCostumes()
{
    int32_t count = 0;
    for (size_t row = 0; row < WBManager::costumeTable.size(); ++row)
        count += WBManager::CellInt(WBManager::costumeTable, (int32_t)row, kCostumeStorePosition) != -1 ? 1 : 0;
    return count;
}

int32_t StoreManager::SingleCondition(int32_t id)
{
    const std::string* cell = CostumeCell(id, kCostumeCondition);
    // Accepts plain digits only, so an empty cell, "-1" or a list such as "3,4" gives -1. At most
    // nine digits are let through, and 999999999 still fits an int32_t, so stoi cannot overflow.
    if (!cell || cell->empty() || cell->find_first_not_of("0123456789") != std::string::npos || cell->size() > 9)
        return -1;
    return std::stoi(*cell);
}

// With keepUnused false, dropped values move the later ones forward: 5, -1, 3 become the arguments
// 5 and 3, and place 1 of the format shows 3. With true, place 1 shows -1 and place 2 shows 3. The
// formats have to be written for the mode in use.
std::string StoreManager::ConditionDescription(int32_t row, bool keepUnused)
{
    if (row < 0 || (size_t)row >= WBManager::conditionTable.size())
        return std::string();
    const TableRow& cells = WBManager::conditionTable[(size_t)row];
    std::vector<std::string> args;
    for (const char* column : kConditionValues)
    {
        const std::string* value = cells.Find(column);
        // A missing column counts as empty text, which is not the marker, so it still takes up a
        // place.
        const std::string text = value ? *value : std::string();
        if (keepUnused || text != kNotUsed)
            args.push_back(text);
    }
    const std::string* format = cells.Find(kConditionFormat);
    return format ? Fill(*format, args) : std::string();
}

std::string StoreManager::CostumeName(int32_t id)
{
    const std::string* name = CostumeCell(id, kCostumeName);
    return name ? *name : std::string();
}

void StoreManager::OnWearButton()
{
    VeltoEngine::Debug::Log(S("Store: wear"));
    // Marks the centred slot as worn before the panel closes. The next opening sets it again from
    // the user table.
    currentItem = centerItem;
    CostumeManager::instance->SetCostume(GetCostumeId(centerItem));
    SetVisible(false);
}

void StoreManager::OnShareButton()
{
    VeltoEngine::Debug::Log(S("Store: share"));
    // The message carries the costume's name, or an empty one when the centred slot has no
    // costume.
    ShareManager::ShowNativeSharePopupWithImage(S(kShareTitle), S(Fill(kShareMessageFormat, {CostumeName(GetCostumeId(centerItem))})));
    OPAnalytics::SendEvent(kStoreShareEvent);
}

void StoreManager::OnCloseButton()
{
    VeltoEngine::Debug::Log(S("Store: close"));
    // Closing leaves currentItem alone, so browsing does not change what is worn.
    SetVisible(false);
}

void StoreManager::OnLockedButton()
{
    VeltoEngine::Debug::Log(S("Store: locked"));
    const int32_t id = GetCostumeId(centerItem);
    const int32_t c = SingleCondition(id);
    // The same range that brings up a lock panel in ShowCenterButtons; locked costumes with other
    // conditions stay silent.
    if (!IsOwned(id) && c >= 3 && c <= 14)
        SoundManager::PlaySfx(Sfx::StoreLockedButton);
}

namespace
{
using GameLiterals::kGameImage;
using VeltoEngine::MonoBehaviour;
ManagedClassRegistration<CostumeObject, MonoBehaviour> s_CostumeObject(kGameImage, "", "CostumeObject",
    [](ManagedClassBuilder<CostumeObject>& c) {
        // Ties the managed names to the C++ members; the strings have to match the names used on
        // the managed side.
        c.Field("costumeId", &CostumeObject::costumeId)
            .Field("costumeName", &CostumeObject::costumeName)
            .Field("itemImage", &CostumeObject::itemImage)
            .Field("specialMark", &CostumeObject::specialMark)
            .Field("lockedMaterial", &CostumeObject::lockedMaterial)
            .Method("Setup", &CostumeObject::Setup)
            .Method("SetSelected", &CostumeObject::SetSelected);
    });
ManagedClassRegistration<StoreManager, MonoBehaviour> s_StoreManager(kGameImage, "", "StoreManager",
    [](ManagedClassBuilder<StoreManager>& c) {
        // The instance field is registered with a capital letter, as "Instance", unlike the C++
        // member. The three collections are registered too, so the managed side can reach them.
        c.Field("storePanel", &StoreManager::storePanel)
            .Field("listContent", &StoreManager::listContent)
            .Field("nameText", &StoreManager::nameText)
            .Field("countText", &StoreManager::countText)
            .Field("currentColour", &StoreManager::currentColour)
            .Field("ownedColour", &StoreManager::ownedColour)
            .Field("lockedColour", &StoreManager::lockedColour)
            .Field("wearButton", &StoreManager::wearButton)
            .Field("shareButton", &StoreManager::shareButton)
            .Field("challengeLockPanel", &StoreManager::challengeLockPanel)
            .Field("scoreLockPanel", &StoreManager::scoreLockPanel)
            .Field("conditionText", &StoreManager::conditionText)
            .Field("pictureFrame", &StoreManager::pictureFrame)
            .Field("challengeMark", &StoreManager::challengeMark)
            .Field("scoreMark", &StoreManager::scoreMark)
            .Field("lockedMaterial", &StoreManager::lockedMaterial)
            .Field("pictureImage", &StoreManager::pictureImage)
            .Field("scoreMarkGraphic", &StoreManager::scoreMarkGraphic)
            .Field("centerPreview", &StoreManager::centerPreview)
            .Field("centerImage", &StoreManager::centerImage)
            .Field("specialMark", &StoreManager::specialMark)
            .Field("ownedIds", &StoreManager::ownedIds)
            .Field("itemsById", &StoreManager::itemsById)
            .Field("snapper", &StoreManager::snapper)
            .Field("currentItem", &StoreManager::currentItem)
            .Field("centerItem", &StoreManager::centerItem)
            .Field("centerAnimation", &StoreManager::centerAnimation)
            .Field("idsByPosition", &StoreManager::idsByPosition)
            .StaticField("Instance", &StoreManager::instance)
            .Method("Awake", &StoreManager::Awake)
            .Method("Start", &StoreManager::Start)
            .Method("OnDestroy", &StoreManager::OnDestroy)
            .Method("SetVisible", &StoreManager::SetVisible)
            .Method("Show", &StoreManager::Show)
            .Method("Hide", &StoreManager::Hide)
            .Method("Refresh", &StoreManager::Refresh)
            .Method("SetCenterObject", &StoreManager::SetCenterObject)
            .Method("CoCenterObjectAnimation", &StoreManager::CoCenterObjectAnimation)
            .Method("UnlockCostume", &StoreManager::UnlockCostume)
            .Method("IsOwned", &StoreManager::IsOwned)
            .Method("GetOwnedCostumesString", &StoreManager::GetOwnedCostumesString)
            .Method("get_currentCostumeId", &StoreManager::get_currentCostumeId)
            .Method("GetCostumeId", &StoreManager::GetCostumeId)
            .Method("CountOfferedCostumes", &StoreManager::CountOfferedCostumes)
            .Method("OnWearButton", &StoreManager::OnWearButton)
            .Method("OnShareButton", &StoreManager::OnShareButton)
            .Method("OnCloseButton", &StoreManager::OnCloseButton)
            .Method("OnLockedButton", &StoreManager::OnLockedButton);
    });
} // namespace

namespace
{
// Lets round code reach the store through events. StoreCentered needs a live instance, whereas
// StoreSlotNamed works on the slot object alone.
void OnRoundEvent(RoundEvent event, RoundEventArgs& args)
{
    if (event == RoundEvent::StoreCentered)
        StoreManager::instance->SetCenterObject(args.object);
    else if (event == RoundEvent::StoreSlotNamed)
        if (Ref<CostumeObject> costume = args.object->GetComponent<CostumeObject>())
            args.text = costume->costumeName;
}
// Subscribes while the program's static objects are initialised; the constant exists for that side
// effect, and its value is not used.
[[maybe_unused]] const bool s_Subscribed = (SubscribeRoundEvents(RoundListenerOrder::Store, &OnRoundEvent), true);
} // namespace

VELTO_GAME_UNIT(StoreManager)
