// The support utilities: the indexed set's swap-with-last removal and re-indexing, the pools'
// counts and emptied lists, the change-detecting setters, colour tween modes and the tween
// runner's frame steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "UI/Tests/UITestSupport.h"
#include "UI/Utility/ColorTween.h"
#include "UI/Utility/IndexedSet.h"
#include "UI/Utility/ListPools.h"
#include "UI/Utility/SetPropertyUtility.h"
#include "UI/Utility/StableSort.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace
{
using namespace VeltoEngine;
using namespace VeltoEngine::UI;
using namespace VeltoEngine::UI::CoroutineTween;
using Collections::IndexedSet;

// Makes distinct strings "0", "1" and so on. The tests compare the pointers, so identity counts
// and not the text.
std::vector<ManagedObject*> Items(int count)
{
    std::vector<ManagedObject*> items;
    for (int i = 0; i < count; ++i)
        items.push_back(ManagedStringNew(std::to_string(i).c_str()));
    return items;
}

TEST(IndexedSetTest, RemovalMovesTheLastElementAndReindexes)
{
    IndexedSet<ManagedObject> set;
    const std::vector<ManagedObject*> items = Items(4);
    for (ManagedObject* item : items)
        set.Add(item);
    // Adding an element that is already present changes nothing: the count stays at four.
    set.Add(items[1]);
    EXPECT_EQ(4, set.Count());

    EXPECT_TRUE(set.Remove(items[1]));
    EXPECT_FALSE(set.Remove(items[1]));
    // Order was 0, 1, 2, 3 and is now 0, 3, 2: the last element filled the freed slot, and its
    // index in the map has to follow it.
    EXPECT_EQ(items[3], set[1].Get());
    EXPECT_EQ(1, set.IndexOf(items[3]));
    EXPECT_EQ(-1, set.IndexOf(items[1]));

    // Removing the last keeps the order of the others.
    set.RemoveAt(2);
    // Index 2 held items[2], the last element, so nothing had to move and 0, 3 remain.
    ASSERT_EQ(2, set.Count());
    EXPECT_EQ(items[0], set[0].Get());
    EXPECT_EQ(items[3], set[1].Get());

    // Writing an index replaces the element in the map too.
    set.Set(0, items[2]);
    // items[2] was removed above, so this write brings in an element the set did not hold; the
    // replaced items[0] must leave the map.
    EXPECT_EQ(0, set.IndexOf(items[2]));
    EXPECT_FALSE(set.Contains(items[0]));
}

TEST(IndexedSetTest, RemoveAllSortAndRefusedOperations)
{
    IndexedSet<ManagedObject> set;
    const std::vector<ManagedObject*> items = Items(5);
    for (ManagedObject* item : items)
        set.Add(item);
    // Matches the second and the last element.
    set.RemoveAll([&](const Ref<ManagedObject>& item) { return item.Get() == items[1] || item.Get() == items[4]; });
    // Once items[1] goes, items[4] comes from the end into its slot and matches as well, so that
    // slot has to be tested again before moving on.
    EXPECT_EQ(3, set.Count());
    EXPECT_FALSE(set.Contains(items[1]));
    EXPECT_FALSE(set.Contains(items[4]));

    // The comparison subtracts a's position from b's, which sorts by falling position: of the
    // remaining 0, 2 and 3, items[3] comes first. The loop below then checks that sorting renewed
    // the indices.
    set.Sort([&](const Ref<ManagedObject>& a, const Ref<ManagedObject>& b) {
        auto position = [&](ManagedObject* o) { return std::find(items.begin(), items.end(), o) - items.begin(); };
        return int(position(b.Get()) - position(a.Get()));
    });
    for (int i = 0; i < set.Count(); ++i)
        EXPECT_EQ(i, set.IndexOf(set[i]));
    EXPECT_EQ(items[3], set[0].Get());

    // Both calls are refused with an exception, and the two classes differ; the second one is
    // registered in Utility.cpp.
    EXPECT_EQ("System.NotSupportedException", ScriptApiTesting::ScriptExceptionClassOf([&] { set.Insert(0, items[0]); }));
    EXPECT_EQ("System.NotImplementedException", ScriptApiTesting::ScriptExceptionClassOf([&] { set.GetEnumerator(); }));
}

TEST(ObjectPoolTest, CountsReuseAndDoubleRelease)
{
    typedef System::Collections::Generic::List<int32_t> IntList;
    // There is no get action, so only the release action can empty a list; the 7 added below shows
    // whether it ran.
    ObjectPool<IntList> pool(nullptr, [](Ref<IntList>& list) { list->Clear(); });
    Ref<IntList> first = pool.Get();
    EXPECT_EQ(1, pool.get_countAll());
    EXPECT_EQ(1, pool.get_countActive());
    first->Add(7);
    pool.Release(first);
    EXPECT_EQ(0, pool.get_countActive());
    EXPECT_EQ(1, pool.get_countInactive());
    Ref<IntList> again = pool.Get();
    // The pool hands back the same object, so countAll stays at 1 instead of growing.
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(0, again->get_Count()) << "released lists come back empty";
    EXPECT_EQ(1, pool.get_countAll());

    pool.Release(again);
    // The capture starts after the first release, so the message counted below comes from the
    // second one, which finds the same list on top of the stack.
    TestConsoleCapture console;
    pool.Release(again);
    EXPECT_EQ(1, console.CountContaining("already released to pool"));
    EXPECT_EQ(2, pool.get_countInactive()) << "the release still goes on";

    Ref<System::Collections::Generic::List<Ref<VeltoEngine::Component>>> components = ComponentListPool::Get();
    EXPECT_EQ(0, components->get_Count());
    ComponentListPool::Release(components);
}

// Keys with many ties, tagged by their first position: the short sort and the long one must both
// keep tied keys in their first order, as std::stable_sort does.
TEST(StableSortTest, ShortAndLongRunsKeepTiesInOrder)
{
    typedef std::pair<int, int> Entry;
    // Orders by falling key only. The second member never takes part, so it reveals whether tied
    // entries changed places.
    const auto less = [](const Entry& a, const Entry& b) { return a.first > b.first; };
    // Sizes 0 and 1 return early, 2 is the smallest that enters the loop, 32 is the longest run
    // sorted by insertion and 33 the first handed to std::stable_sort.
    for (int size : {0, 1, 2, 7, 32, 33, 200})
    {
        std::vector<Entry> entries;
        // 7919 leaves 4 when divided by 5, so the keys run 0, 4, 3, 2, 1 and repeat: from the
        // sixth entry on there are ties.
        for (int i = 0; i < size; ++i)
            entries.push_back({(i * 7919) % 5, i});
        std::vector<Entry> expected = entries;
        std::stable_sort(expected.begin(), expected.end(), less);
        StableSortShort(entries.data(), entries.data() + entries.size(), less);
        EXPECT_EQ(expected, entries) << size;
    }
}

TEST(SetPropertyUtilityTest, ReportsOnlyChanges)
{
    Color stored(1, 0, 0, 1);
    EXPECT_FALSE(SetPropertyUtility::SetColor(stored, Color(1, 0, 0, 1)));
    // Only alpha differs, so this fails if the comparison skips that channel.
    EXPECT_TRUE(SetPropertyUtility::SetColor(stored, Color(1, 0, 0, 0.5f)));
    EXPECT_EQ(0.5f, stored.a);

    float value = std::nanf("");
    // NaN never equals itself under ==, so without the NaN branch in SetPropertyUtility this write
    // would count as a change every time.
    EXPECT_FALSE(SetPropertyUtility::SetStruct(value, std::nanf("")));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(value, 2.0f));

    Ref<ManagedObject> reference;
    // Null over null is no change; null to an object is, and the same object again is not.
    EXPECT_FALSE(SetPropertyUtility::SetClass(reference, Ref<ManagedObject>()));
    Ref<ManagedObject> fresh(ManagedStringNew("x"));
    EXPECT_TRUE(SetPropertyUtility::SetClass(reference, fresh));
    EXPECT_FALSE(SetPropertyUtility::SetClass(reference, fresh));
}

// Shared by all listeners, so each test clears it before its first tween.
std::vector<Color> g_Tweened;
struct TweenListener : ManagedObject
{
    void OnColor(Color color) { g_Tweened.push_back(color); }
};
ManagedClassRegistration<TweenListener> s_TweenListener("Assembly-CSharp.dll", "UITests", "TweenListener",
                                                        [](ManagedClassBuilder<TweenListener>& c) {
                                                            c.Method("OnColor", &TweenListener::OnColor);
                                                        });

// Runs from all zeros to all ones, so each tweened channel equals the percentage itself. Ignoring
// the time scale lets the runner test drive the steps with the unscaled delta time.
ColorTween MakeTween(ColorTweenMode mode, float duration)
{
    ColorTween tween;
    tween.m_StartColor = Color(0, 0, 0, 0);
    tween.m_TargetColor = Color(1, 1, 1, 1);
    tween.m_TweenMode = mode;
    tween.m_Duration = duration;
    tween.m_IgnoreTimeScale = true;
    Ref<TweenListener> listener = ManagedNew<TweenListener>();
    tween.AddOnChangedCallback(UITesting::Callback(listener.Get(), "OnColor", ManagedClassOf<Events::VeltoAction1>()));
    return tween;
}

TEST(ColorTweenTest, ModesKeepTheStartChannels)
{
    g_Tweened.clear();
    // RGB keeps the start alpha of 0, Alpha keeps the start colour, and 1.5 is clamped to 1.
    MakeTween(ColorTweenMode::RGB, 1).TweenValue(0.5f);
    MakeTween(ColorTweenMode::Alpha, 1).TweenValue(0.5f);
    MakeTween(ColorTweenMode::All, 1).TweenValue(1.5f);
    ColorTween empty;
    // A tween without a listener records nothing, hence three colours from four calls.
    empty.TweenValue(0.5f);
    ASSERT_EQ(3u, g_Tweened.size());
    EXPECT_TRUE(g_Tweened[0].r == 0.5f && g_Tweened[0].b == 0.5f && g_Tweened[0].a == 0.0f);
    EXPECT_TRUE(g_Tweened[1].r == 0.0f && g_Tweened[1].a == 0.5f);
    EXPECT_TRUE(g_Tweened[2].r == 1.0f && g_Tweened[2].a == 1.0f);
}

struct TweenRunnerTest : UITesting::UITest {};

TEST_F(TweenRunnerTest, StepsOncePerFrameAndEndsWithTheTarget)
{
    g_Tweened.clear();
    Ref<MonoBehaviour> container = AddUIComponent<EventSystems::UIBehaviour>(MakeUIObject("Container"));
    TweenRunner<ColorTween> runner;
    {
        TestConsoleCapture console;
        // Before Init the runner only warns. The list was cleared above, so a colour recorded here
        // would break the count of four below.
        runner.StartTween(MakeTween(ColorTweenMode::All, 0.1f));
        EXPECT_EQ(1, console.CountContaining("Init"));
    }
    runner.Init(container);
    // Elapsed time runs 0.04, 0.08, 0.12, giving 0.4, 0.8 and a clamped 1.0; the next resume
    // writes the final 1.0, and the frames left over add nothing.
    SetUnscaledDeltaTime(0.04f);
    runner.StartTween(MakeTween(ColorTweenMode::Alpha, 0.1f));
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    ASSERT_EQ(4u, g_Tweened.size());
    const float expected[4] = {0.4f, 0.8f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], g_Tweened[i].a, 1e-5f) << i;

    // An inactive container applies the end at once.
    g_Tweened.clear();
    container->get_gameObject()->SetActive(false);
    runner.StartTween(MakeTween(ColorTweenMode::All, 0.1f));
    // One write means the 0.1 seconds were not stepped, and no Frame call was needed.
    ASSERT_EQ(1u, g_Tweened.size());
    EXPECT_EQ(1.0f, g_Tweened[0].r);
}
} // namespace
