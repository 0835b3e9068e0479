#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/InternalCalls/GraphicsBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/Support/ScriptImage.h"
#include "Tests/Common/ScreenSizeScope.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Scripts/Support/Tween/TweenTestSupport.h"

namespace
{
void RecordLine(Vector3f& from, Vector3f& to)
{
    TweenTests::Gizmos().lines.emplace_back(TavixEngine::Vector3::FromEngine(from), TavixEngine::Vector3::FromEngine(to));
}

void RecordColour(ColorRGBAf& colour)
{
    TweenTests::Gizmos().colours.push_back(std::bit_cast<TavixEngine::Color>(colour));
}

// The engine image and the support image over the script runtime, a 64 x 48 screen, and gizmo
// calls recorded instead of dropped.
class TweenEnvironment : public ScriptEngineEnvironment
{
public:
    TweenEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", Support::kImage}) {}
    void SetUp() override
    {
        ScriptEngineEnvironment::SetUp();
        SetManagerBySlot(kVortanManagerSlot, Manager());
        // Replaced before the first gizmo call resolves its stub.
        VortanApiAddInternalCall(VortanInternalCallName<Gizmos_INTERNAL_CALL_DrawLine>(),
                                 reinterpret_cast<VortanInternalCallFunction>(&RecordLine));
        VortanApiAddInternalCall(VortanInternalCallName<Gizmos_INTERNAL_set_color>(),
                                 reinterpret_cast<VortanInternalCallFunction>(&RecordColour));
        m_Screen = new ScreenSizeScope(64, 48);
    }
    void TearDown() override
    {
        delete m_Screen;
        m_Screen = nullptr;
        SetManagerBySlot(kVortanManagerSlot, nullptr);
        ScriptEngineEnvironment::TearDown();
    }

private:
    ScreenSizeScope* m_Screen = nullptr;
};

testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TweenEnvironment);
} // namespace

TweenTests::GizmoRecord& TweenTests::Gizmos()
{
    static GizmoRecord s_Record;
    return s_Record;
}

System::Collections::Hashtable* TweenTests::Table(std::initializer_list<std::pair<const char*, System::Object*>> entries)
{
    auto* table = VortanNew<System::Collections::Hashtable>();
    for (const auto& [key, value] : entries)
        table->Add(System::String::New(key), value);
    return table;
}

void TweenTests::ClearPendingTables()
{
    Support::Tweener::PendingTables()->Clear();
}
