/*
 * Checks how a render plugin delegate that holds an array of others passes on render callbacks and
 * application life-cycle notifications. Recorders log each call they get, and the tests compare
 * those logs, the surface pointers and the observer counts of the shared notification center.
 * Life-cycle events arrive only after MainDisplayInited has registered the delegates, while render
 * callbacks are called on the array directly. Since the center is shared, observers left behind by
 * one test would upset another test's counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/NotificationCenter.h"

namespace
{
// Answers only the events given, and writes down each one it hears.
class Recorder : public RenderPluginDelegate
{
public:
    // The mask goes to the base class and the overrides record unconditionally, so an event
    // missing from the log was never delivered.
    explicit Recorder(uint32_t answered) : RenderPluginDelegate(answered) {}
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { heard.push_back("before"); }
    void OnAfterMainDisplaySurfaceRecreate() override { heard.push_back("after"); }
    void OnFrameResolved() override { heard.push_back("resolved"); }
    void DidFinishLaunching(const Notification&) override { heard.push_back("launched"); }
    void DidBecomeActive(const Notification&) override { heard.push_back("active"); }
    void WillResignActive(const Notification&) override { heard.push_back("resign"); }
    void DidEnterBackground(const Notification&) override { heard.push_back("background"); }
    void WillEnterForeground(const Notification&) override { heard.push_back("foreground"); }
    void WillTerminate(const Notification&) override { heard.push_back("terminate"); }
    // Kept in call order with repeats, so both order and double delivery can be compared.
    std::vector<std::string> heard;
};

// The order here fixes the order of the life-cycle entries in the expected log below.
const char* const kLifecycle[] = {kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                                  kApplicationWillResignActiveNotification,   kApplicationDidEnterBackgroundNotification,
                                  kApplicationWillEnterForegroundNotification, kApplicationWillTerminateNotification};

void PostEveryLifecycleNotification()
{
    for (const char* name : kLifecycle)
        NotificationCenter::Default().Post(name);
}
} // namespace

TEST(RenderPluginDelegate, TheArrayForwardsWhatEachElementAnswersAndObservesAllButTheLaunch)
{
    Recorder frames(kOnFrameResolved);
    Recorder everything(~0u);
    RenderPluginArrayDelegate array;
    // The array gets pointers to locals. It is set before MainDisplayInited so that the surface
    // reaches both elements.
    array.SetDelegateArray({&frames, &everything});
    TavixDisplaySurfaceGLES surface{};
    array.MainDisplayInited(&surface);
    EXPECT_EQ(frames.mainDisplaySurface, &surface);
    EXPECT_EQ(everything.mainDisplaySurface, &surface);

    RenderingSurfaceParams params{};
    array.OnBeforeMainDisplaySurfaceRecreate(&params);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    PostEveryLifecycleNotification();
    EXPECT_EQ(frames.heard, (std::vector<std::string>{"resolved"}));
    // The element observes for itself as well (its own MainDisplayInited registered it): each
    // life-cycle event arrives once directly and, except the launch, once through the array.
    const std::vector<std::string> expected = {"before", "after", "resolved", "launched", "active", "active", "resign", "resign",
                                               "background", "background", "foreground", "foreground", "terminate", "terminate"};
    EXPECT_EQ(everything.heard, expected);
    // The one launch observer is the element answering everything; neither the array nor the
    // frames recorder registers for it.
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kApplicationDidFinishLaunchingNotification), 1u);
    // Here the array adds itself to that element, which makes two.
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kApplicationWillTerminateNotification), 2u);
}

TEST(RenderPluginDelegate, AnEmptyArrayDropsEveryEventAndAGoneDelegateHearsNothingMore)
{
    {
        RenderPluginArrayDelegate array;
        TavixDisplaySurfaceGLES surface{};
        array.MainDisplayInited(&surface);
        // The non-zero sample count shows that an array without elements leaves the parameters as
        // they were.
        RenderingSurfaceParams params{2, 3, 4, 0, 0, 0};
        array.OnBeforeMainDisplaySurfaceRecreate(&params);
        array.OnFrameResolved();
        PostEveryLifecycleNotification();
        EXPECT_EQ(params.msaaSampleCount, 2);
        // The array registers itself even with no elements to forward to.
        EXPECT_EQ(NotificationCenter::Default().ObserverCount(kApplicationDidBecomeActiveNotification), 1u);
    }
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kApplicationDidBecomeActiveNotification), 0u);
    PostEveryLifecycleNotification(); // nobody left: no call into a freed delegate
}

TEST(RenderPluginDelegate, AnArraySetDuringAWalkTakesEffectWithTheNextEvent)
{
    Recorder later(kOnFrameResolved);
    RenderPluginArrayDelegate array;
    // The first element swaps the array while the walk holds the old one.
    class Swapper : public RenderPluginDelegate
    {
    public:
        // A local class cannot use the enclosing function's local variables, so both objects come
        // in by reference.
        Swapper(RenderPluginArrayDelegate& array, Recorder& next) : RenderPluginDelegate(kOnFrameResolved), m_Array(array), m_Next(next) {}
        void OnFrameResolved() override
        {
            ++calls;
            m_Array.SetDelegateArray({&m_Next});
        }
        // Would reach 2 if the second event still went to the replaced array.
        int calls = 0;

    private:
        RenderPluginArrayDelegate& m_Array;
        Recorder& m_Next;
    } swapper(array, later);
    Recorder same(kOnFrameResolved);
    array.SetDelegateArray({&swapper, &same});
    array.OnFrameResolved();
    EXPECT_EQ(swapper.calls, 1);
    EXPECT_EQ(same.heard.size(), 1u) << "the walk finishes over the array it started with";
    EXPECT_TRUE(later.heard.empty());
    // This walk starts on the swapped array, so it reaches the later recorder alone.
    array.OnFrameResolved();
    EXPECT_EQ(later.heard.size(), 1u);
    EXPECT_EQ(swapper.calls, 1);
}
