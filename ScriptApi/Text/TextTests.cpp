// The text script API over the text module's bindings: the generator's populate cache and lazy
// output lists, settings a static font cannot honour, the list and handle errors, disposal, the
// glyph record's corners, the components' text calls and the texture-rebuilt notifications.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextTestSupport.h"
#include "ScriptApi/Text/Text.h"

// Drives the script text API against the real engine bindings and checks both the results and how
// often the engine is reached. The fixture swaps the populate and vertex-fill internal calls for
// counting versions that record into g_Calls and then forward to the saved engine bodies. Each
// test starts with zeroed counts, a fresh box font and a fresh generator, which teardown disposes.
// Listener supplies managed methods as delegate targets for the notification test.
void RegisterBindings_TextRendering();

namespace
{
using namespace ScriptApiTesting;
using System::Collections::Generic::List;
using VeltoEngine::CastObject;
using VeltoEngine::TextGenerationSettings;

// Linked here, so the class system and the internal calls find them at start-up.
const bool g_Linked = (KeepRegistrationsLinked({&RegisterClass_Font, &RegisterClass_TextMesh, &RegisterClass_GUIText,
                                                &RegisterClass_GUIElement, &RegisterBindings_TextRendering}),
                       true);

// The engine's populate and vertex fill, counted and their arguments kept.
struct EngineCalls
{
    // The recorded arguments start at -1, so a test that expects 0 also proves that populate ran
    // and passed 0.
    int populates = 0, vertexFills = 0;
    int32_t fontSize = -1, fontStyle = -1, bestFit = -1;
} g_Calls;

// The body is fetched as an untyped pointer and cast to this type, so nothing checks the match:
// the parameter list must agree exactly with the engine's function. Booleans travel as int32_t.
typedef int32_t (*PopulateBody)(ManagedObject*, ManagedString*, ManagedObject*, const ColorRGBA&, int32_t, float, float,
                                int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, float,
                                float, float, float, int32_t);
typedef void (*FillBody)(ManagedObject*, ManagedObject*);
// The engine's own bodies, null until the first suite set-up saves them. The counting versions
// below call through these.
PopulateBody g_Populate = nullptr;
FillBody g_FillVertices = nullptr;

// Counts the call, keeps the three arguments that the static-font test inspects, and forwards
// everything unchanged so the generator still produces real output.
int32_t CountedPopulate(ManagedObject* self, ManagedString* text, ManagedObject* font, const ColorRGBA& color,
                        int32_t size, float scale, float spacing, int32_t style, int32_t rich, int32_t bestFit,
                        int32_t minSize, int32_t maxSize, int32_t vertical, int32_t horizontal, int32_t update,
                        int32_t anchor, float ex, float ey, float px, float py, int32_t keep)
{
    ++g_Calls.populates;
    g_Calls.fontSize = size;
    g_Calls.fontStyle = style;
    g_Calls.bestFit = bestFit;
    return g_Populate(self, text, font, color, size, scale, spacing, style, rich, bestFit, minSize, maxSize, vertical,
                      horizontal, update, anchor, ex, ey, px, py, keep);
}

// Counts copies into a managed vertex list. GetVerticesArray uses a different internal call and
// does not pass through here.
void CountedFillVertices(ManagedObject* self, ManagedObject* list)
{
    ++g_Calls.vertexFills;
    g_FillVertices(self, list);
}

// Separate counters let a test tell the static event from the font's own callback.
struct Listener : ManagedObject
{
    int32_t rebuilt = 0, callbacks = 0;
    void OnRebuilt(Ref<VeltoEngine::Font>) { ++rebuilt; }
    void OnCallback() { ++callbacks; }
};
// Registration by name is what lets ManagedClassFindMethod find these two methods when the
// delegates are built.
ManagedClassRegistration<Listener> s_Listener(kManagedEngineImageName, "TextTests", "Listener",
                                              [](ManagedClassBuilder<Listener>& c) {
                                                  c.Method("OnRebuilt", &Listener::OnRebuilt)
                                                      .Method("OnCallback", &Listener::OnCallback);
                                              });

struct TextScriptTest : ScriptApiTest
{
    // The order matters: both engine bodies must be saved before the counting ones are registered
    // under the same names.
    static void SetUpTestSuite()
    {
        // Set-up can run more than once in a process, for instance when the tests are repeated. A
        // second pass would resolve the counting body and save it as the engine's, and
        // CountedPopulate would then call itself without end.
        if (g_Populate)
            return;
        const char* populate = "VeltoEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp";
        const char* fill = "VeltoEngine.TextGenerator::GetVerticesInternal";
        g_Populate = reinterpret_cast<PopulateBody>(const_cast<void*>(ResolveInternalCall(populate)));
        g_FillVertices = reinterpret_cast<FillBody>(const_cast<void*>(ResolveInternalCall(fill)));
        // From here on the generator reaches the counters. They stay registered after the suite,
        // and since they forward every argument, later callers still get the engine's result.
        RegisterInternalCall(populate, reinterpret_cast<const void*>(&CountedPopulate));
        RegisterInternalCall(fill, reinterpret_cast<const void*>(&CountedFillVertices));
    }
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // Clears what the previous test recorded, so the expected counts in each test start from
        // zero.
        g_Calls = EngineCalls();
        font = TextTest::MakeBoxFont();
        Track(*font);
        // The engine font has a managed counterpart; the cast gives it the script type that the
        // settings and calls need.
        scriptFont = CastObject<VeltoEngine::Font>(Ref<ManagedObject>(GetScriptingObject(font)));
        generator = ManagedNew<VeltoEngine::TextGenerator>();
    }
    // The collector may never reach the generator before the program exits, so its engine
    // generator is released here as a script's Dispose would.
    void TearDown() override
    {
        // Runs before the base teardown. In the test that has already disposed this generator it
        // is one more repeated Dispose, which must do nothing.
        generator->Dispose();
        ScriptApiTest::TearDown();
    }
    // The braces zero all fields first, so font size, style and best fit stay 0 and a static font
    // has nothing to drop. Tests that want those settings set them on the returned copy.
    TextGenerationSettings Settings()
    {
        TextGenerationSettings s{};
        s.font = scriptFont;
        s.color = VeltoEngine::Color(1, 1, 1, 1);
        s.lineSpacing = 1.0f;
        s.scaleFactor = 1.0f;
        s.richText = true;
        s.generationExtents = VeltoEngine::Vector2(200, 100);
        s.pivot = VeltoEngine::Vector2(0.5f, 0.5f);
        return s;
    }
    Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }

    TextRenderingPrivate::Font* font = nullptr;
    Ref<VeltoEngine::Font> scriptFont;
    Ref<VeltoEngine::TextGenerator> generator;
};

// Lists names as the engine registers them, which differ from the script methods: Populate arrives
// as INTERNAL_CALL_Populate_Internal_cpp and GetVertices as GetVerticesInternal.
TEST_F(TextScriptTest, TheTextClassesRegisterTheirCalls)
{
    ExpectInternalCallsOfClass("Font", {"get_material", "HasCharacter", "get_dynamic", "get_fontSize"});
    ExpectInternalCallsOfClass("GUIText", {"set_text", "get_material", "set_alignment", "set_anchor"});
    ExpectInternalCallsOfClass("TextMesh", {"get_text", "set_text"});
    ExpectInternalCallsOfClass(
        "TextGenerator",
        {"Init", "Dispose_cpp", "INTERNAL_CALL_Populate_Internal_cpp", "INTERNAL_get_rectExtents", "get_vertexCount",
         "GetVerticesInternal", "GetVerticesArray", "get_characterCount", "GetCharactersInternal",
         "GetCharactersArray", "get_lineCount", "GetLinesInternal", "GetLinesArray", "get_fontSizeUsedForBestFit"});
}

// Both the string and the settings form the cache key. Every Populate gets its own Text("ab")
// argument, so a hit depends on equal characters and not on passing the same reference.
TEST_F(TextScriptTest, EqualInputPopulatesOnce)
{
    TextGenerationSettings s = Settings();
    EXPECT_TRUE(generator->Populate(Text("ab"), s));
    EXPECT_TRUE(generator->Populate(Text("ab"), s));
    EXPECT_EQ(1, g_Calls.populates);
    s.color = VeltoEngine::Color(1, 1, 1, 1.5f); // the same 8-bit colour
    generator->Populate(Text("ab"), s);
    EXPECT_EQ(1, g_Calls.populates);
    // A real change of one setting misses the cache and takes the count from 1 to 2.
    s.scaleFactor = 1.5f;
    generator->Populate(Text("ab"), s);
    EXPECT_EQ(2, g_Calls.populates);
    // The input is the same as in the call before, so the third populate comes from Invalidate
    // alone.
    generator->Invalidate();
    generator->Populate(Text("ab"), s);
    EXPECT_EQ(3, g_Calls.populates);
    generator->Populate(Text("abc"), s);
    EXPECT_EQ(4, g_Calls.populates);
}

// The expected sizes include one closing record besides the visible characters, with four vertices
// per record: "ab" gives 3 records and 3 x 4 = 12 vertices.
TEST_F(TextScriptTest, OutputListsAreCopiedOnFirstUse)
{
    generator->Populate(Text("ab"), Settings());
    Ref<List<VeltoEngine::UIVertex>> verts = generator->get_verts();
    // Compares addresses, not contents: the second read must return the same list object, with no
    // further fill.
    EXPECT_EQ(verts.Get(), generator->get_verts().Get());
    EXPECT_EQ(1, g_Calls.vertexFills);
    EXPECT_EQ(12, verts->get_Count());
    EXPECT_EQ(12, generator->get_vertexCount());
    EXPECT_EQ(3, generator->get_characters()->get_Count());
    EXPECT_EQ(1, generator->get_lines()->get_Count());
    EXPECT_EQ(2, generator->get_characterCountVisible());
    // New text makes the cached copy stale, so the next read fills again: (4 + 1) x 4 = 20
    // vertices and a second fill in total.
    generator->Populate(Text("abcd"), Settings());
    EXPECT_EQ(20, generator->get_verts()->get_Count());
    EXPECT_EQ(2, g_Calls.vertexFills);
    EXPECT_EQ(20, generator->GetVerticesArray()->get_Length());

    // A list whose backing array is longer keeps it.
    Ref<List<VeltoEngine::UILineInfo>> lines = ManagedNew<List<VeltoEngine::UILineInfo>>();
    lines->Reserve(8);
    // Taken before the fill, because a reallocation would leave the count right and show up just
    // as a changed address.
    ManagedArray* backing = reinterpret_cast<ManagedArray*>(lines->_items.Get());
    generator->GetLines(lines);
    EXPECT_EQ(1, lines->get_Count());
    EXPECT_EQ(backing, reinterpret_cast<ManagedArray*>(lines->_items.Get()));

    // With no text the closing record must not be counted as a visible character, and the result
    // must not drop below zero.
    generator->Populate(Text(""), Settings());
    EXPECT_EQ(0, generator->get_characterCountVisible());
}

// The box font is static, and the size and best-fit requests here produce two console messages.
// The engine then receives 0 for both, and the generation still goes ahead.
TEST_F(TextScriptTest, StaticFontsDropSizeStyleAndBestFit)
{
    TextGenerationSettings s = Settings();
    s.fontSize = 12;
    s.resizeTextForBestFit = true;
    // Must exist before Populate, since it counts what is logged while it is alive.
    TestConsoleCapture capture;
    generator->Populate(Text("ab"), s);
    EXPECT_EQ(2, capture.Total());
    EXPECT_EQ(0, g_Calls.fontSize);
    EXPECT_EQ(0, g_Calls.fontStyle);
    EXPECT_EQ(0, g_Calls.bestFit);
    EXPECT_EQ(0, generator->get_fontSizeUsedForBestFit());
}

TEST_F(TextScriptTest, ListsAndHandlesAreChecked)
{
    // Before any populate the counts can be read and are 0; no exception is raised.
    EXPECT_EQ(0, generator->get_vertexCount());
    EXPECT_EQ(0, generator->get_fontSizeUsedForBestFit());
    EXPECT_EQ("System.ArgumentException: The results list cannot be null",
              ScriptExceptionOf([&] { generator->GetVertices(nullptr); }));
    generator->Dispose();
    // The second call checks that disposing twice is harmless, which the fixture's teardown relies
    // on too.
    generator->Dispose();
    // After disposal the handle is gone, so both reading a count and populating raise an exception
    // instead of returning a default.
    EXPECT_EQ("System.NullReferenceException: GetRef", ScriptExceptionOf([&] { generator->get_vertexCount(); }));
    EXPECT_EQ("System.NullReferenceException: GetRef",
              ScriptExceptionOf([&] { generator->Populate(Text("a"), Settings()); }));
    // A null font generates nothing.
    Ref<VeltoEngine::TextGenerator> other = ManagedNew<VeltoEngine::TextGenerator>();
    TextGenerationSettings s = Settings();
    // A missing font is an ordinary failure: Populate returns false without raising, and the
    // output is empty.
    s.font = nullptr;
    EXPECT_FALSE(other->Populate(Text("a"), s));
    EXPECT_EQ(0, other->get_lineCount());
    // Teardown disposes the fixture's generator alone, so this one is released here.
    other->Dispose();
}

// The rectangle has a negative height, as glyph records store it. Height is -(-9) = 9, the bottom
// is 12 + (-2 - 9) = 1 and the top is 12 - 2 = 10.
TEST_F(TextScriptTest, GlyphCornersFollowTheFlippedFlag)
{
    VeltoEngine::CharacterInfo info{};
    info.uv = VeltoEngine::Rect(0.25f, 0.5f, 0.125f, 0.0625f);
    info.vert = VeltoEngine::Rect(1, -2, 8, -9);
    info.ascent = 12;
    EXPECT_EQ(9, info.get_glyphHeight());
    EXPECT_EQ(1, info.get_minY());
    EXPECT_EQ(10, info.get_maxY());
    EXPECT_EQ(info.get_uvTopLeftUnflipped().y, info.get_uvTopLeft().y);
    // Flipping exchanges two corners. The unflipped bottom right is (0.25 + 0.125, 0.5) = (0.375,
    // 0.5), and that becomes the top left, while the bottom right takes the old top left at (0.25,
    // 0.5625).
    info.flipped = true;
    EXPECT_EQ(info.get_uvBottomRightUnflipped().x, info.get_uvTopLeft().x);
    EXPECT_EQ(info.get_uvBottomRightUnflipped().y, info.get_uvTopLeft().y);
    EXPECT_EQ(info.get_uvTopLeftUnflipped().x, info.get_uvBottomRight().x);
}

TEST_F(TextScriptTest, ComponentsTakeTheirTextFromScripts)
{
    // The component names form a variable argument list that ends at the null pointer.
    GameObject& gameObject = CreateGameObjectWithComponents("label", "Transform", "TextMesh", "GUIText", nullptr);
    Track(gameObject);
    auto* mesh = gameObject.QueryComponent<TextRenderingPrivate::TextMesh>();
    auto* gui = gameObject.QueryComponent<TextRenderingPrivate::GUIText>();
    ASSERT_TRUE(mesh && gui);
    // The mesh gets its font through the engine component; the script side shown here sets just
    // the text.
    mesh->SetFont(PPtr<TextRenderingPrivate::Font>(font->GetInstanceID()));
    auto scriptMesh = CastObject<VeltoEngine::TextMesh>(Ref<ManagedObject>(GetScriptingObject(mesh)));
    scriptMesh->set_text(Text("hi"));
    // Read once from the engine component and once through the script getter, so the setter and
    // the getter are checked independently.
    EXPECT_EQ("hi", mesh->GetText());
    EXPECT_EQ("hi", ManagedStringToCpp(scriptMesh->get_text().Get()));
    auto scriptGui = CastObject<VeltoEngine::GUIText>(Ref<ManagedObject>(GetScriptingObject(gui)));
    scriptGui->set_text(Text("score"));
    // Anchor and alignment cross as plain integers and must arrive unchanged; different values
    // would reveal a mix-up between the two.
    scriptGui->set_anchor(4);
    scriptGui->set_alignment(2);
    EXPECT_EQ("score", gui->GetText());
    EXPECT_EQ(4, gui->GetAnchor());
    EXPECT_EQ(2, gui->GetAlignment());
    // These values belong to the box font: it is static, has size 20, and contains 'a' but not the
    // CJK character.
    EXPECT_FALSE(scriptFont->get_dynamic());
    EXPECT_EQ(20, scriptFont->get_fontSize());
    EXPECT_TRUE(scriptFont->HasCharacter(u'a'));
    EXPECT_FALSE(scriptFont->HasCharacter(u'\u4e00'));
}

TEST_F(TextScriptTest, TextureRebuildsReachTheEventAndTheCallback)
{
    Ref<Listener> listener = ManagedNew<Listener>();
    // The last argument of the method lookup is the parameter count: 1 for the event handler,
    // which receives the font, and 0 for the per-font callback.
    auto* handler = ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Font::TextureRebuiltHandler>(), listener.Get(),
                                          ManagedClassFindMethod(listener->m_Class, "OnRebuilt", 1));
    auto* callback = ManagedDelegateCreate(ManagedClassOf<VeltoEngine::Font::FontTextureRebuildCallback>(),
                                           listener.Get(), ManagedClassFindMethod(listener->m_Class, "OnCallback", 0));
    VeltoEngine::Font::add_textureRebuilt(CastObject<VeltoEngine::Font::TextureRebuiltHandler>(Ref<ManagedObject>(handler)));
    scriptFont->m_FontTextureRebuildCallback =
        CastObject<VeltoEngine::Font::FontTextureRebuildCallback>(Ref<ManagedObject>(callback));
    // Starts from the engine font, so the whole path into script is covered. One rebuild must
    // raise each counter exactly once.
    font->InvokeTextureRebuilt();
    EXPECT_EQ(1, listener->rebuilt);
    EXPECT_EQ(1, listener->callbacks);
    // The event is static and outlives this test, so a handler left on it would still be called
    // for rebuilds in later tests.
    VeltoEngine::Font::remove_textureRebuilt(
        CastObject<VeltoEngine::Font::TextureRebuiltHandler>(Ref<ManagedObject>(handler)));
    // The notification needs a font, as it also has to read that font's own callback; null raises
    // an exception in script terms.
    EXPECT_EQ("System.NullReferenceException",
              ScriptExceptionClassOf([] { VeltoEngine::Font::InvokeTextureRebuilt_Internal(nullptr); }));
}
} // namespace
