// Render plug-in delegates: the surface reaches every element that answers it, the callbacks go
// in array order to the answering ones, and life-cycle notifications after the surface arrived.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/RenderPluginDelegate.h"
#include "Runtime/GfxDeviceGLES/DisplaySurfaceGLES.h"

namespace
{
// Log shared by the recording delegates below, so a test can compare the order of calls across
// several of them. It outlives each test, which is why both tests clear it first.
std::vector<std::string> g_Calls;

class RecordingDelegate : public RenderPluginDelegate
{
public:
    // answersFrames decides two selectors at once, the frame callback and the one before a surface
    // recreation.
    RecordingDelegate(std::string name, bool answersFrames) : m_Name(std::move(name)), m_AnswersFrames(answersFrames)
    {
        Answer("didBecomeActive:", [this](const ShellNotification&) { g_Calls.push_back(m_Name + ".active"); });
    }
    bool RespondsToSelector(const std::string& selector) const override
    {
        // Only these two selectors follow the flag. The surface, the life-cycle notifications and
        // the callback after a recreation are left to the base class.
        if (selector == kFrameResolvedSelector || selector == kBeforeSurfaceRecreateSelector)
            return m_AnswersFrames;
        return RenderPluginDelegate::RespondsToSelector(selector);
    }
    void OnFrameResolved() override { g_Calls.push_back(m_Name + ".frame"); }
    void OnBeforeMainDisplaySurfaceRecreate(const RenderingSurfaceParams& params) override
    {
        g_Calls.push_back(m_Name + ".recreate " + std::to_string(params.width));
    }

private:
    std::string m_Name;
    bool m_AnswersFrames;
};

TEST(RenderPluginDelegate, TheArrayForwardsToTheElementsThatAnswerInOrder)
{
    g_Calls.clear();
    RecordingDelegate first("first", true);
    RecordingDelegate second("second", false);
    RecordingDelegate third("third", true);
    RenderPluginArrayDelegate array;
    // The null entry and the element that answers no frames check that the array steps over both
    // and still reaches the third.
    array.delegateArray = {&first, &second, nullptr, &third};
    VeltoDisplaySurfaceGLES surface;
    array.MainDisplayInited(&surface);
    EXPECT_EQ(&surface, array.mainDisplaySurface);
    EXPECT_EQ(&surface, second.mainDisplaySurface);

    array.OnFrameResolved();
    RenderingSurfaceParams params;
    params.width = 640;
    array.OnBeforeMainDisplaySurfaceRecreate(params);
    // The recording class does not override this callback, so the log stays at four entries, two
    // frames and two recreations.
    array.OnAfterMainDisplaySurfaceRecreate();
    // The elements subscribed themselves with the surface; the array does not hand them the
    // notification a second time, only to one that never had a surface.
    RecordingDelegate late("late", false);
    array.delegateArray.push_back(&late);
    ShellNotificationCenter::Default().Post(kShellDidBecomeActiveNotification, nullptr);
    // Delivery order among the subscribers is not part of the check, so only the entries after the
    // first four are sorted. The forwarded callbacks must match in order.
    std::sort(g_Calls.begin() + 4, g_Calls.end());
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first.frame", "third.frame", "first.recreate 640",
                                                 "third.recreate 640", "first.active", "late.active",
                                                 "second.active", "third.active"}));
}

TEST(RenderPluginDelegate, ADelegateThatIsGoneIsNoLongerCalled)
{
    g_Calls.clear();
    {
        RecordingDelegate gone("gone", true);
        // The subscription is what matters here, so a null surface will do.
        gone.MainDisplayInited(nullptr);
        SetRenderPluginDelegate(&gone);
    }
    // Leaving the scope destroyed the delegate. Its destructor has to clear the controller's
    // pointer and end the subscription, or the post below would reach a dead object.
    EXPECT_EQ(nullptr, GetRenderPluginDelegate());
    ShellNotificationCenter::Default().Post(kShellDidBecomeActiveNotification, nullptr);
    EXPECT_TRUE(g_Calls.empty());
}
} // namespace
