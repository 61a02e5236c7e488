// Fuzz target of the UI components' stored fields. Byte 0 picks the component (the table below);
// the rest is read as its stored script fields in the stream form, on a component woken on a game
// object inside a canvas. The read component repairs what it loaded, rebuilds in the next canvas
// update without an error escaping, and keeps its values in range.
//
// VELTO_STOREDUI_SEEDS=<folder> writes the seed corpus there and exits. A component of another
// part of the library joins the target with one entry in kKinds and its seeds in WriteSeeds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedRuntime.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptBuiltinClasses.h"
#include "Runtime/Mono/Serialization/ScriptInstanceTransfer.h"
#include "Runtime/Mono/fuzz/FuzzScriptingSetup.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamWrite.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "Runtime/Text/TextTestSupport.h"
#include "Runtime/Graphics/Sprite/Sprite.h"
#include "UI/Controls/Button.h"
#include "UI/Controls/CanvasScaler.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Image.h"
#include "UI/Core/RawImage.h"
#include "UI/Core/Text.h"
#include "UI/Core/VertexEffects.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/GraphicRaycaster.h"
#include "UI/EventSystem/InputModules.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/UILibrary.h"

// The two Link functions are called during start-up. The others are handed over by address to
// KeepRegistrationsLinked, which gives the program a reference to their units.
void LinkBindingUnits();
void LinkScriptApiUnits();
void RegisterClass_Canvas();
void RegisterClass_CanvasGroup();
void RegisterClass_CanvasRenderer();
void RegisterClass_RectTransform();
void RegisterModule_UI();
void RegisterBindings_UI();
void RegisterClass_Sprite();
void RegisterClass_Material();
void RegisterClass_Shader();
void RegisterBindings_GUI();
void RegisterClass_Font();
void RegisterBindings_TextRendering();

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using VeltoEngine::Behaviour;
using VeltoEngine::Canvas;
using VeltoEngine::Component;
using VeltoEngine::Transform;
using VeltoEngine::UI::Image;

// Declared early because checks in the table below need it before its definition.
Ref<VeltoEngine::Font> BoxFont();

// The components the target reads, and what must hold of each after loading.
struct Kind
{
    const char* name;
    // Puts the component on the given element and returns it. It may rearrange the element first,
    // as AddScaler does.
    std::function<Ref<Component>(Ref<VeltoEngine::GameObject>)> add;
    // May be null, and then the component only has to get through waking and rebuilding. It runs
    // after the stored values are repaired and before the component is switched off and on, so it
    // may also attach what the rebuild needs, such as a font or a content.
    std::function<void(Component*)> check;
};

// Gives each component type a plain function whose address fits the table's add member.
template<typename T>
Ref<Component> Add(Ref<VeltoEngine::GameObject> go)
{
    return go->AddComponent<T>();
}
// An input module beside the event system that drives it.
template<typename T>
Ref<Component> AddModule(Ref<VeltoEngine::GameObject> go)
{
    // The event system goes on first, so it is there when the module is added, and RunEventSystem
    // finds it on the same object.
    go->AddComponent<EventSystems::EventSystem>();
    return go->AddComponent<T>();
}
// A scaler on a root canvas of its own, so that it writes the canvas's factors.
Ref<Component> AddScaler(Ref<VeltoEngine::GameObject> go)
{
    // MakeElement placed the object under the shared canvas. Taking it out first makes the canvas
    // added next a root, and its factors are then the scaler's alone and not those of the canvas
    // other inputs use.
    go->get_transform()->SetParent(nullptr, false);
    go->AddComponent<Canvas>();
    return go->AddComponent<CanvasScaler>();
}
// One frame of the event system on the module's object: the module is asked to activate and
// processes the (empty) input with its stored settings.
void RunEventSystem(Component* module)
{
    Ref<EventSystems::EventSystem> system = module->GetComponent<EventSystems::EventSystem>();
    if (system)
        system->Update();
}

// Built once, on the first call. A component's position is its number in byte 0 of an input and in
// the WriteSeeds calls, so new entries belong at the end: inserting one shifts the kinds behind
// it, and seeds would be read as other components. With 27 entries, byte 30 picks entry 3,
// horizontal.
const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> s_Kinds = {
        {"image", &Add<Image>,
         [](Component* c) {
             // The unchecked cast holds because add in the same entry made exactly this type; the
             // other checks rely on the same pairing.
             Image* image = static_cast<Image*>(c);
             // A stored enum is a plain number and may hold anything, so it is compared as an
             // integer at both ends.
             VELTO_FUZZ_CHECK(int32_t(image->m_Type) >= 0 && int32_t(image->m_Type) <= 3, "the image type is in range");
             VELTO_FUZZ_CHECK(int32_t(image->m_FillMethod) >= 0 && int32_t(image->m_FillMethod) <= 4, "the fill method is in range");
             // NaN fails both comparisons, so this also demands that a stored NaN was replaced.
             VELTO_FUZZ_CHECK(image->m_FillAmount >= 0 && image->m_FillAmount <= 1, "the fill amount is in 0..1");
             VELTO_FUZZ_CHECK(image->m_FillOrigin >= 0 && image->m_FillOrigin <= 3, "the fill origin is a corner");
         }},
        {"mask", &Add<Mask>, nullptr},
        {"layoutelement", &Add<LayoutElement>, nullptr},
        {"horizontal", &Add<HorizontalLayoutGroup>,
         [](Component* c) {
             // Cast to the shared base class, which gives access to the spacing and the alignment.
             auto* group = static_cast<HorizontalOrVerticalLayoutGroup*>(c);
             VELTO_FUZZ_CHECK(group->m_Spacing >= 0, "the spacing is not negative or NaN");
             VELTO_FUZZ_CHECK(group->m_ChildAlignment >= 0 && group->m_ChildAlignment <= 8, "the alignment is an anchor");
         }},
        {"vertical", &Add<VerticalLayoutGroup>, nullptr},
        {"grid", &Add<GridLayoutGroup>,
         [](Component* c) {
             auto* grid = static_cast<GridLayoutGroup*>(c);
             VELTO_FUZZ_CHECK(grid->m_ConstraintCount >= 1, "the constraint count is at least 1");
             VELTO_FUZZ_CHECK(int32_t(grid->m_StartCorner) >= 0 && int32_t(grid->m_StartCorner) <= 3, "the corner is in range");
         }},
        {"contentsizefitter", &Add<ContentSizeFitter>, nullptr},
        {"ratiofitter", &Add<AspectRatioFitter>,
         [](Component* c) {
             // Zero, negative numbers and NaN all fail this one comparison.
             auto* fitter = static_cast<AspectRatioFitter*>(c);
             VELTO_FUZZ_CHECK(fitter->m_AspectRatio > 0, "the ratio is positive");
         }},
        {"text", &Add<Text>,
         [](Component* c) {
             Text* text = static_cast<Text*>(c);
             // The font settings are an object of their own, so the reference is checked before
             // its fields are read.
             Ref<FontData> data = text->m_FontData;
             VELTO_FUZZ_CHECK(data, "the font settings exist");
             // The three sizes are checked one by one, with no demand on their order: a minimum
             // above the maximum passes here and has to be coped with in the rebuild.
             VELTO_FUZZ_CHECK(data->m_FontSize >= 0 && data->m_FontSize <= 300, "the font size is in 0..300");
             VELTO_FUZZ_CHECK(data->m_MinSize >= 0 && data->m_MinSize <= 300, "the best-fit minimum is in 0..300");
             VELTO_FUZZ_CHECK(data->m_MaxSize >= 0 && data->m_MaxSize <= 300, "the best-fit maximum is in 0..300");
             VELTO_FUZZ_CHECK(int32_t(data->m_Alignment) >= 0 && int32_t(data->m_Alignment) <= 8, "the alignment is an anchor");
             VELTO_FUZZ_CHECK(int32_t(data->m_FontStyle) >= 0 && int32_t(data->m_FontStyle) <= 3, "the style is in range");
             // A font of boxes, so the rebuild lays the stored string out with the stored settings.
             text->set_font(BoxFont());
         }},
        {"rawimage", &Add<RawImage>, nullptr},
        {"shadow", &Add<Shadow>, nullptr},
        {"outline", &Add<Outline>, nullptr},
        {"positionasuv1", &Add<PositionAsUV1>, nullptr},
        {"slider", &Add<Slider>, nullptr},
        {"scrollbar", &Add<Scrollbar>, nullptr},
        {"scrollrect", &Add<ScrollRect>,
         [](Component* c) {
             // A content under the view, so the bounds and positions work on the stored settings.
             ScrollRect* scroll = static_cast<ScrollRect*>(c);
             ::GameObject& content = CreateGameObjectWithComponents("Content", "RectTransform", nullptr);
             // The content is attached after the read, since reading the stored fields would
             // overwrite a reference set earlier.
             Ref<Transform> transform = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&content))->get_transform();
             transform->SetParent(scroll->get_transform(), false);
             // A fixed size, so the scrolling bounds do not depend on the input: only the stored
             // settings vary.
             AsRectTransform(transform.Get())->set_sizeDelta(Vector2(300, 900));
             scroll->set_content(AsRectTransform(transform.Get()));
         }},
        {"inputfield", &Add<InputField>,
         [](Component* c) {
             InputField* field = static_cast<InputField*>(c);
             // The ranges are checked before the label is attached, so they test what the repair
             // left and not what set_textComponent may do.
             VELTO_FUZZ_CHECK(int32_t(field->m_ContentType) >= 0 && int32_t(field->m_ContentType) <= 9, "the content type is in range");
             VELTO_FUZZ_CHECK(int32_t(field->m_InputType) >= 0 && int32_t(field->m_InputType) <= 2, "the input type is in range");
             VELTO_FUZZ_CHECK(int32_t(field->m_LineType) >= 0 && int32_t(field->m_LineType) <= 2, "the line type is in range");
             VELTO_FUZZ_CHECK(int32_t(field->m_CharacterValidation) >= 0 && int32_t(field->m_CharacterValidation) <= 5,
                              "the validation is in range");
             // The seeds store a limit of -7 and a blink rate of 9, so both lines fail unless
             // loading repairs them.
             VELTO_FUZZ_CHECK(field->m_CharacterLimit >= 0, "the limit is not negative");
             VELTO_FUZZ_CHECK(field->m_CaretBlinkRate >= 0 && field->m_CaretBlinkRate <= 4, "the blink rate is in 0..4");
             // Null is refused: a field stored without text must come back with a string.
             VELTO_FUZZ_CHECK(field->m_Text, "the text is a string");
             // A label of boxes under the field, so waking it lays the stored text out.
             ::GameObject& labelObject = CreateGameObjectWithComponents("Label", "RectTransform", "CanvasRenderer", nullptr);
             // The label is given a CanvasRenderer like every element from MakeElement, because
             // its Text is a graphic that has to be drawn.
             Ref<VeltoEngine::GameObject> label = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&labelObject));
             label->get_transform()->SetParent(field->get_transform(), false);
             Ref<Text> text = label->AddComponent<Text>();
             text->set_font(BoxFont());
             // Comes last, so the field receives a label that already has its parent and its font.
             field->set_textComponent(text);
         }},
        {"eventsystem", &Add<EventSystems::EventSystem>,
         [](Component* c) { static_cast<EventSystems::EventSystem*>(c)->Update(); }},
        {"standaloneinput", &AddModule<EventSystems::StandaloneInputModule>, &RunEventSystem},
        {"touchinput", &AddModule<EventSystems::TouchInputModule>, &RunEventSystem},
        {"graphicraycaster", &Add<GraphicRaycaster>, nullptr},
        {"selectable", &Add<Selectable>, nullptr},
        {"button", &Add<Button>, nullptr},
        {"toggle", &Add<Toggle>, nullptr},
        {"togglegroup", &Add<ToggleGroup>, nullptr},
        {"canvasscaler", &AddScaler,
         [](Component* c) {
             // The scaler repairs what it loaded when it wakes.
             CanvasScaler* scaler = static_cast<CanvasScaler*>(c);
             // The component already woke once with its default values, when it was added.
             // Switching it off and on makes it wake again with the stored ones, and the range
             // checks have to follow that.
             scaler->set_enabled(false);
             scaler->set_enabled(true);
             VELTO_FUZZ_CHECK(int32_t(scaler->m_UiScaleMode) >= 0 && int32_t(scaler->m_UiScaleMode) <= 2, "the scale mode is in range");
             VELTO_FUZZ_CHECK(int32_t(scaler->m_PhysicalUnit) >= 0 && int32_t(scaler->m_PhysicalUnit) <= 4, "the unit is in range");
             // Writes the factors to the canvas; checking them earlier would test the canvas's own
             // defaults.
             scaler->Update();
             // AddScaler put this canvas on the same object, so it is used without a null test.
             Ref<Canvas> canvas = scaler->GetComponent<Canvas>();
             // isfinite refuses infinity and NaN, the comparison zero and below. The bad-values
             // seed stores 0 for the scale factor and for the pixels per unit, so neither may
             // reach the canvas as stored.
             VELTO_FUZZ_CHECK(std::isfinite(canvas->get_scaleFactor()) && canvas->get_scaleFactor() > 0, "the scale factor is a size");
             VELTO_FUZZ_CHECK(std::isfinite(canvas->get_referencePixelsPerUnit()) && canvas->get_referencePixelsPerUnit() > 0,
                              "the reference pixels per unit is a size");
         }},
        {"eventtrigger", &Add<EventSystems::EventTrigger>,
         [](Component* c) {
             // The wake check drops entries of unknown types and names the others' faults.
             auto* trigger = static_cast<EventSystems::EventTrigger*>(c);
             // Called by hand because the component was added, and so woken, before the stored
             // entries were read.
             trigger->Awake();
             // Fetched after Awake, so the loop sees the list as the wake check left it.
             Ref<EventSystems::EventTrigger::EntryList> entries = trigger->get_triggers();
             for (int32_t i = 0; i < entries->get_Count(); ++i)
             {
                 Ref<EventSystems::EventTrigger::Entry> entry = (*entries)[i];
                 // The null test comes first, so a missing entry fails the check instead of being
                 // read. Types 0 to 16 are known; 17 and -3 from the seeds must be gone by now.
                 VELTO_FUZZ_CHECK(entry && int32_t(entry->eventID) >= 0 && int32_t(entry->eventID) <= 16,
                                  "every kept entry has a known type");
                 VELTO_FUZZ_CHECK(entry->callback, "every kept entry has a callback");
             }
         }},
    };
    return s_Kinds;
}

// Set once during start-up and kept for the whole run; every element is created under it.
Ref<Transform> g_Canvas;

// The native font is made on the first call and shared by all later inputs; each call fetches its
// script object again.
Ref<VeltoEngine::Font> BoxFont()
{
    static TextRenderingPrivate::Font* s_Font = TextTest::MakeBoxFont();
    return CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(s_Font)));
}

// Makes the bare element that both reading and seed writing start from. The caller destroys it, or
// elements would pile up under the shared canvas.
Ref<VeltoEngine::GameObject> MakeElement()
{
    ::GameObject& go = CreateGameObjectWithComponents("Element", "RectTransform", "CanvasRenderer", nullptr);
    Ref<VeltoEngine::GameObject> wrapper = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&go));
    wrapper->get_transform()->SetParent(g_Canvas, false);
    return wrapper;
}

// The counterpart of the read in ReadComponent: both go through TransferScriptObject with the
// object's own class, so the bytes written here have the layout the target reads. A change to one
// side has to be made to the other, or the seeds no longer match.
std::vector<uint8_t> Write(ManagedObject* object)
{
    BlockMemoryCacheWriter blocks(MemoryLabel::TempAlloc);
    StreamWrite write(0);
    write.GetCachedWriter().InitWrite(blocks);
    TransferScriptObject(write, object, object->m_Class, nullptr);
    // Finishes the cached writer before the bytes are collected from the blocks; without it the
    // last part could be missing.
    write.GetCachedWriter().CompleteWriting();
    return FuzzWrittenBytes(blocks);
}

// Takes one input through the life of a loaded component: add, read, repair, check, wake, rebuild,
// destroy. The steps depend on that order, since the checks expect repaired values and the rebuild
// uses what the checks attached.
void ReadComponent(const Kind& kind, const uint8_t* data, size_t size)
{
    Ref<VeltoEngine::GameObject> go = MakeElement();
    Ref<Component> component = kind.add(go);
    VELTO_FUZZ_CHECK(component, "the component is added");
    // A sibling image gives masks and fitters something to work on.
    if (!ManagedObjectIsInstance(component.Get(), ManagedClassOf<Graphic>()))
        go->AddComponent<Image>();
    // The reader works on this buffer and not on data. The buffer and the blocks over it are
    // declared before the reader, so they outlive it.
    GuardedBuffer stored(data, size, GuardedBuffer::kGuardEnd);
    FuzzReadBlocks blocks(stored.Data(), stored.Size());
    StreamRead read(0);
    // The limit is the exact input size, which may be zero when the input holds nothing but the
    // kind byte.
    read.GetCachedReader().InitRead(blocks.cacher, 0, stored.Size());
    // Reads into the live component field by field, replacing the defaults it was created with.
    TransferScriptObject(read, component.Get(), component->m_Class, nullptr);
    read.GetCachedReader().End();
    // As loading does: the stored values are repaired, then the component wakes again.
    if (ManagedObjectIsInstance(component.Get(), ManagedClassOf<ISerializationCallbackReceiver>()))
    {
        // The call is looked up by name, kept in a static for later inputs, and dispatched to the
        // component's own override.
        static ManagedVirtualCall<void()> s_OnAfterDeserialize("OnAfterDeserialize");
        s_OnAfterDeserialize(component);
    }
    if (kind.check)
        kind.check(component.Get());
    // The cast is unchecked, so every component in the table has to be a Behaviour; a new entry
    // must keep to that.
    Behaviour* behaviour = static_cast<Behaviour*>(component.Get());
    // Off comes first, whatever the stored state was, so that switching on is a real change and
    // the enabling code runs with the stored values.
    behaviour->set_enabled(false);
    behaviour->set_enabled(true);
    // Other components give null here and are reached through the layout request below.
    if (Graphic* graphic = static_cast<Graphic*>(ManagedObjectIsInstance(component.Get(), ManagedClassOf<Graphic>())))
        graphic->SetAllDirty();
    // Marked explicitly, so a layout pass is due even when the component asked for none while
    // waking.
    LayoutRebuilder::MarkLayoutForRebuild(AsRectTransform(go->get_transform().Get()));
    // Runs the canvas update inside this call, so layout and graphics are rebuilt before the
    // element is destroyed.
    Canvas::SendWillRenderCanvases();
    // The registry is shared by all inputs. If an error cut a rebuild short, one of these flags
    // could stay set and disturb the inputs that follow, so it is caught with the input that
    // caused it.
    VELTO_FUZZ_CHECK(!CanvasUpdateRegistry::IsRebuildingLayout() && !CanvasUpdateRegistry::IsRebuildingGraphics(),
                     "the canvas update ends");
    // Destroys the native game object behind the script one, so the next input finds the canvas
    // without this element.
    DestroyObjectWithRules(static_cast<::GameObject*>(go->m_CachedPtr), true);
}

// Writes the form LLVMFuzzerTestOneInput takes apart: one byte for the kind, then the stored
// fields. A file of the same name is overwritten.
void WriteSeed(const char* folder, const std::string& name, uint8_t kind, const std::vector<uint8_t>& bytes)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    VELTO_FUZZ_CHECK(file, "the seed file opens");
    fputc(kind, file);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// One seed per setting: the component is made, set up, written and taken off again.
void WriteSeeds(const char* folder)
{
    // The index is the component's position in Kinds(), and setUp casts to that type without a
    // check, so the two must agree. Names become file names: two seeds of one name would leave
    // only the later one.
    auto seed = [&](const char* name, size_t kindIndex, const std::function<void(Component*)>& setUp) {
        Ref<VeltoEngine::GameObject> go = MakeElement();
        Ref<Component> component = Kinds()[kindIndex].add(go);
        // Runs on a component that has already woken and is written straight afterwards. The
        // setups assign fields directly, so values out of range reach the file as they are, to be
        // repaired only when the target reads them.
        if (setUp)
            setUp(component.Get());
        WriteSeed(folder, name, uint8_t(kindIndex), Write(component.Get()));
        DestroyObjectWithRules(static_cast<::GameObject*>(go->m_CachedPtr), true);
    };
    // Without a setup the seed holds the component's defaults.
    seed("image_simple", 0, nullptr);
    seed("image_sliced", 0, [](Component* c) { static_cast<Image*>(c)->m_Type = Image::Type::Sliced; });
    seed("image_tiled", 0, [](Component* c) { static_cast<Image*>(c)->m_Type = Image::Type::Tiled; });
    // All values are in range, so loading leaves them alone and the rebuild reaches the filled
    // drawing.
    seed("image_radial", 0, [](Component* c) {
        Image* image = static_cast<Image*>(c);
        image->m_Type = Image::Type::Filled;
        image->m_FillMethod = Image::FillMethod::Radial180;
        image->m_FillOrigin = 2;
        image->m_FillAmount = 0.3f;
    });
    seed("mask", 1, [](Component* c) { static_cast<Mask*>(c)->m_ShowMaskGraphic = false; });
    seed("layoutelement", 2, [](Component* c) { static_cast<LayoutElement*>(c)->m_PreferredWidth = 50; });
    // The padding is an object inside the component, so this seed also covers a nested object in
    // the stream.
    seed("horizontal", 3, [](Component* c) {
        auto* group = static_cast<HorizontalLayoutGroup*>(c);
        group->m_Spacing = 5;
        group->m_ChildAlignment = 4;
        group->m_Padding = ManagedNew<RectOffset>(10, 10, 4, 4);
    });
    seed("vertical", 4, [](Component* c) { static_cast<VerticalLayoutGroup*>(c)->m_ChildForceExpandHeight = false; });
    seed("grid", 5, [](Component* c) {
        auto* grid = static_cast<GridLayoutGroup*>(c);
        grid->m_Constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        grid->m_ConstraintCount = 3;
        grid->m_StartCorner = GridLayoutGroup::Corner::LowerRight;
    });
    seed("contentsizefitter", 6, [](Component* c) {
        static_cast<ContentSizeFitter*>(c)->m_HorizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    });
    seed("ratiofitter", 7, [](Component* c) {
        auto* fitter = static_cast<AspectRatioFitter*>(c);
        fitter->m_AspectMode = AspectRatioFitter::AspectMode::FitInParent;
        fitter->m_AspectRatio = 2;
    });
    // Markup, a line break and best fit together take the layout through more than plain text
    // would.
    seed("text", 8, [](Component* c) {
        Text* text = static_cast<Text*>(c);
        text->m_Text = ManagedStringNew("Hole 7 <b>par</b> 3\nbest 2");
        text->m_FontData->m_Alignment = TextAnchor::MiddleCenter;
        text->m_FontData->m_BestFit = true;
    });
    // Size 500 lies above 300, minimum -4 below 0 and alignment 12 above 8: each would fail the
    // text check if loading kept it.
    seed("text_oversized", 8, [](Component* c) {
        Text* text = static_cast<Text*>(c);
        text->m_Text = ManagedStringNew("wide");
        text->m_FontData->m_FontSize = 500;
        text->m_FontData->m_MinSize = -4;
        text->m_FontData->m_Alignment = TextAnchor(12);
        text->m_FontData->m_HorizontalOverflow = HorizontalWrapMode::Overflow;
    });
    // The rectangle runs from 0.25 to 2.25 across, past the edge of the texture, while its height
    // covers only half of it.
    seed("rawimage", 9, [](Component* c) { static_cast<RawImage*>(c)->m_UVRect = Rect(0.25f, 0, 2, 0.5f); });
    seed("shadow", 10, [](Component* c) { static_cast<Shadow*>(c)->m_EffectDistance = Vector2(700, -3); });
    seed("outline", 11, [](Component* c) { static_cast<Outline*>(c)->m_UseGraphicAlpha = false; });
    seed("positionasuv1", 12, nullptr);
    // The minimum lies above the maximum and the direction is a bare number. The slider has no
    // check of its own, so it only has to wake and rebuild with them.
    seed("slider", 13, [](Component* c) {
        Slider* slider = static_cast<Slider*>(c);
        slider->m_MinValue = 10;
        slider->m_MaxValue = 0;
        slider->m_WholeNumbers = true;
        slider->m_Direction = Slider::Direction(7);
    });
    // A size above 1 and a negative number of steps, again for a component without range checks.
    seed("scrollbar", 14, [](Component* c) {
        Scrollbar* bar = static_cast<Scrollbar*>(c);
        bar->m_Size = 1.5f;
        bar->m_NumberOfSteps = -3;
        bar->m_Direction = Scrollbar::Direction::TopToBottom;
    });
    // The check attaches a content, so the bounds are worked out with this odd movement type and
    // negative elasticity.
    seed("scrollrect", 15, [](Component* c) {
        ScrollRect* scroll = static_cast<ScrollRect*>(c);
        scroll->m_MovementType = ScrollRect::MovementType(9);
        scroll->m_Elasticity = -1;
        scroll->m_Horizontal = false;
    });
    // -7 must become at least 0 and 9 at most 4 to pass the field's check.
    seed("inputfield_negativelimit", 16, [](Component* c) {
        InputField* field = static_cast<InputField*>(c);
        field->m_CharacterLimit = -7;
        field->m_Text = ManagedStringNew("stored text longer than the view");
        field->m_CaretBlinkRate = 9;
    });
    // Each number misses its range: 40 is above 9, -2 below 0, and 3 and 6 are the first values
    // past 2 and 5. The null text has to come back as a string.
    seed("inputfield_badenums", 16, [](Component* c) {
        InputField* field = static_cast<InputField*>(c);
        field->m_ContentType = InputField::ContentType(40);
        field->m_InputType = InputField::InputType(-2);
        field->m_LineType = InputField::LineType(3);
        field->m_CharacterValidation = InputField::CharacterValidation(6);
        field->m_Text = nullptr;
    });

    // A sprite the stored image names that is gone when the scene loads.
    std::vector<::Sprite*> gone;
    // The sprite is collected in gone instead of being deleted here, because the component is
    // written after this setup returns and the reference must still name a living object then.
    seed("image_missingsprite", 0, [&gone](Component* c) {
        ::Sprite* sprite = ::Object::Produce<::Sprite>();
        sprite->Reset();
        // A real rectangle of 16 by 16, so the sprite is not empty while the image holds it.
        sprite->SetRect(Rectf(0, 0, 16, 16));
        gone.push_back(sprite);
        Image* image = static_cast<Image*>(c);
        image->m_Sprite = CastObject<VeltoEngine::Sprite>(Ref<ManagedObject>(GetScriptingObject(sprite)));
        image->m_Type = Image::Type::Sliced;
    });
    // By now the seed is written and its element destroyed, so no image made here still holds
    // these sprites.
    for (::Sprite* sprite : gone)
        DeleteObject(sprite);

    seed("eventsystem", 17, [](Component* c) {
        static_cast<EventSystems::EventSystem*>(c)->m_SendNavigationEvents = false;
    });
    // An axis name with no axis behind it, a null button, zero actions per second and a negative
    // delay: the event system's update has to get through all of them, since the check runs one.
    seed("standaloneinput_oddaxes", 18, [](Component* c) {
        auto* module = static_cast<EventSystems::StandaloneInputModule*>(c);
        module->m_HorizontalAxis = ManagedStringNew("No Such Axis");
        module->m_SubmitButton = nullptr;
        module->m_InputActionsPerSecond = 0;
        module->m_RepeatDelay = -1;
        module->m_AllowActivationOnMobileDevice = true;
    });
    seed("touchinput", 19, [](Component* c) {
        static_cast<EventSystems::TouchInputModule*>(c)->m_AllowActivationOnStandalone = true;
    });
    // A cast number stands in for the blocking setting; the raycaster has no check, so the value
    // only has to be survived.
    seed("graphicraycaster_badblocking", 20, [](Component* c) {
        auto* raycaster = static_cast<GraphicRaycaster*>(c);
        raycaster->m_BlockingObjects = GraphicRaycaster::BlockingObjects(7);
        raycaster->m_IgnoreReversedGraphics = false;
    });
    // NaN, a negative fade and two enum numbers made by casts, all inside the nested navigation
    // and colour settings or beside them. Selectable has no range check, so waking and rebuilding
    // are the test.
    seed("selectable_badenums", 21, [](Component* c) {
        auto* selectable = static_cast<Selectable*>(c);
        selectable->m_Navigation.m_Mode = Navigation::Mode(9);
        selectable->m_Transition = Selectable::Transition(7);
        selectable->m_Colors.m_ColorMultiplier = std::nanf("");
        selectable->m_Colors.m_FadeDuration = -2;
    });
    // The counterpart with named values only: not interactable, explicit navigation and a sprite
    // swap for which no sprites are set here.
    seed("selectable_spriteswap", 21, [](Component* c) {
        auto* selectable = static_cast<Selectable*>(c);
        selectable->m_Transition = Selectable::Transition::SpriteSwap;
        selectable->m_Navigation.m_Mode = Navigation::Mode::Explicit;
        selectable->m_Interactable = false;
    });
    seed("button", 22, [](Component* c) { static_cast<Button*>(c)->m_Transition = Selectable::Transition::Animation; });
    seed("toggle_on", 23, [](Component* c) {
        auto* toggle = static_cast<Toggle*>(c);
        toggle->m_IsOn = true;
        toggle->m_Transition = Selectable::Transition::None;
    });
    seed("togglegroup", 24, [](Component* c) { static_cast<ToggleGroup*>(c)->m_AllowSwitchOff = true; });
    // Valid settings, so the scale is worked out from the screen size instead of being repaired
    // first.
    seed("canvasscaler_screen", 25, [](Component* c) {
        auto* scaler = static_cast<CanvasScaler*>(c);
        scaler->m_UiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
        scaler->m_MatchWidthOrHeight = 0.5f;
        scaler->m_ScreenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    });
    // Mode 6 and unit 12 must come back inside 0 to 2 and 0 to 4, and the two zeros must still end
    // in positive canvas factors. The resolution of 0 by -600 would be no use as a divisor.
    seed("canvasscaler_badvalues", 25, [](Component* c) {
        auto* scaler = static_cast<CanvasScaler*>(c);
        scaler->m_UiScaleMode = CanvasScaler::ScaleMode(6);
        scaler->m_MatchWidthOrHeight = 3.5f;
        scaler->m_ScreenMatchMode = CanvasScaler::ScreenMatchMode(-1);
        scaler->m_PhysicalUnit = CanvasScaler::Unit(12);
        scaler->m_ReferencePixelsPerUnit = 0;
        scaler->m_ScaleFactor = 0;
        scaler->m_ReferenceResolution = Vector2(0, -600);
    });
    // Event triggers: entries calling the element's own image, and the damage stored data can carry.
    auto entry = [](EventSystems::EventTrigger* trigger, int32_t type, Ref<VeltoEngine::Object> target, const char* method) {
        // A new entry already has its callback and call list, which the lines below use without a
        // null test.
        Ref<EventSystems::EventTrigger::Entry> e = ManagedNew<EventSystems::EventTrigger::Entry>();
        // Takes any number, so that unknown types can be stored as well.
        e->eventID = EventSystems::EventTriggerType(type);
        // A null method leaves the entry without calls, which is different from a call with a
        // faulty target.
        if (method)
        {
            Ref<Events::PersistentCall> call = ManagedNew<Events::PersistentCall>();
            call->m_TargetObject = target;
            call->m_TargetMethodName = ManagedStringNew(method);
            // In this mode the call passes a stored bool, which fits the setters named in the
            // seeds. The argument itself keeps its default.
            call->m_ListenerMode = Events::PersistentListenerMode::Bool;
            e->callback->m_PersistentCalls->m_CallList->Add(call);
        }
        trigger->get_triggers()->Add(e);
    };
    // The position of eventtrigger in Kinds(), which has to follow the table like the plain
    // numbers above.
    const size_t triggerKind = 26;
    seed("eventtrigger_click", triggerKind, [&](Component* c) {
        auto* trigger = static_cast<EventSystems::EventTrigger*>(c);
        // The image sits on the trigger's own object, so the target reference points back into the
        // same element.
        Ref<VeltoEngine::Object> image = trigger->get_gameObject()->AddComponent<Image>();
        entry(trigger, 4, image, "set_enabled");
        // A second entry of type 4: the list may hold one type more than once.
        entry(trigger, 4, image, "set_raycastTarget");
        entry(trigger, 13, image, "set_enabled");
    });
    seed("eventtrigger_badentries", triggerKind, [&](Component* c) {
        auto* trigger = static_cast<EventSystems::EventTrigger*>(c);
        Ref<VeltoEngine::Object> image = trigger->get_gameObject()->AddComponent<Image>();
        // Types 17 and -3 lie just past and well below the known range, so both have to be dropped
        // on waking. Types 2 and 3 are known and stay, one without any call and the other with a
        // call that has no target.
        entry(trigger, 17, image, "set_enabled");
        entry(trigger, -3, nullptr, nullptr);
        entry(trigger, 2, nullptr, nullptr);
        entry(trigger, 3, nullptr, "set_enabled");
        entry(trigger, 0, image, "");
    });
    seed("eventtrigger_empty", triggerKind, nullptr);
    // Both fallback densities are zero, yet the check demands a finite, positive scale factor.
    seed("canvasscaler_physical", 25, [](Component* c) {
        auto* scaler = static_cast<CanvasScaler*>(c);
        scaler->m_UiScaleMode = CanvasScaler::ScaleMode::ConstantPhysicalSize;
        scaler->m_FallbackScreenDPI = 0;
        scaler->m_DefaultSpriteDPI = 0;
    });
}
} // namespace

// Runs once before the first input. The order matters: classes and script units are registered
// before scripting starts, and scripting runs before the first game object gets its script object.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every RegisterClass and Register function declared at the top is listed here; a new one
    // needs both places.
    KeepRegistrationsLinked({&RegisterClass_Canvas, &RegisterClass_CanvasGroup, &RegisterClass_CanvasRenderer,
                             &RegisterClass_RectTransform, &RegisterModule_UI, &RegisterBindings_UI, &RegisterClass_Sprite,
                             &RegisterClass_Material, &RegisterClass_Shader, &RegisterBindings_GUI,
                             &RegisterClass_Font, &RegisterBindings_TextRendering});
    StartClassSystem(&CreateMessageHandler);
    InitializeMessageHandlerClasses();
    // Has to be in place before the first element is destroyed, since DestroyObjectWithRules
    // relies on these rules.
    InstallDestroyObjectRules();
    QuietFuzzLog();
    LinkEngineScriptClasses();
    LinkScriptFieldClasses();
    LinkScriptApiUnits();
    LinkBindingUnits();
    // Comes before scripting starts, which is asked for the UI image by name below.
    RegisterUILibrary();
    // A static, writable array and not a literal: the trailing X's are the pattern that
    // mkdtemp-style calls overwrite in place.
    static char folder[] = "/tmp/velto-storedui-fuzz-XXXXXX";
    StartFuzzScripting(folder, {kManagedEngineImageName, kUIImageName});

    ::GameObject& canvas = CreateGameObjectWithComponents("Canvas", "RectTransform", "Canvas", nullptr);
    // Set before seeds or inputs are handled, because MakeElement parents everything to it.
    g_Canvas = static_cast<VeltoEngine::GameObject*>(GetScriptingObject(&canvas))->get_transform();
    // Seeds need the full set-up above, as they are written from live components.
    if (const char* seeds = std::getenv("VELTO_STOREDUI_SEEDS"))
    {
        WriteSeeds(seeds);
        // Ends the process before the fuzzer reads any input, so a seed run does nothing else.
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to pick a component.
    if (size < 1)
        return 0;
    // The remainder maps any byte to a table entry. It depends on the table's size, so adding a
    // component changes what bytes of 27 and above pick; the seeds store the plain index and keep
    // their meaning.
    ReadComponent(Kinds()[data[0] % Kinds().size()], data + 1, size - 1);
    // Text generators and events free their native parts in finalisers, which the player runs
    // every frame; without this a long run only grows.
    static int s_Inputs = 0;
    // Counts before testing, so the first collection comes with the 64th input. Collecting on
    // every input would cost far more time.
    if (++s_Inputs % 64 == 0)
    {
        ManagedGCCollect();
        // Follows the collection, which first has to find the dead objects whose finalisers are
        // then due.
        ManagedRunPendingFinalizers();
    }
    return 0;
}
