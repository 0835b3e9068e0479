// A script of the game test's image that sends one custom event with three parameters when it
// starts and logs every remote-settings update it is told of.
#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/Analytics.h"
#include "Scripts/EngineApi/RemoteSettings.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Awake subscribes before Start sends, so the update handler is already in place when the custom
// event goes out.
class AnalyticsRoadProbe : public VortanBehaviour
{
    VORTAN_CLASS(AnalyticsRoadProbe, VortanBehaviour)

public:
    void Awake()
    {
        // The lambda captures nothing, so it holds no pointer to the probe; its count is a
        // function static, shared by all instances, and the first update logs 1.
        auto* handler = VortanDelegateForCallable<RemoteSettings::UpdatedCallback, void>([]() {
            static int32_t s_Updates = 0;
            Say("remote settings updated {0}", ++s_Updates);
        });
        // Combine keeps handlers already subscribed, which a plain assignment would drop; its
        // result is cast back to the callback's own type.
        RemoteSettings::updated =
            VortanCast<RemoteSettings::UpdatedCallback>(System::Delegate::Combine(RemoteSettings::updated, handler));
    }
    void Start()
    {
        auto* values = Analytics::ParameterDictionary::New();
        // One int, one string and one float, with keys out of alphabetical order; the numbers are
        // boxed to be stored as objects, as the string already is.
        values->Add(System::String::New("zeta"), VortanBoxValue(int32_t(7)));
        values->Add(System::String::New("alpha"), System::String::New("two"));
        values->Add(System::String::New("mid"), VortanBoxValue(0.1f));
        // The send happens while the log's argument is evaluated, so removing this log line would
        // also remove the event.
        Say("custom event sent: {0}", Analytics::Analytics::CustomEvent(System::String::New("road_custom"), values));
    }
};
} // namespace Game

// Both methods are public in C++ but registered with the private attribute.
VORTAN_CLASS_BEGIN(Game::AnalyticsRoadProbe, "GameTest.dll", "Game", "AnalyticsRoadProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
