/*
 * Registers four layout components as script classes of the test image and supplies the tracing
 * they share. Their methods reach Note, which appends to the one trace list the suites read back,
 * so a test can check which calls came and in what order. The entries stay until
 * MadeObjects::DestroyAll clears them.
 */
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

namespace LayoutTests
{
namespace
{
// Runs during static initialisation, so the environment is registered before main reaches
// RUN_ALL_TESTS; googletest owns the pointer and deletes it.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new UiFrameworkTests::UiFrameworkEnvironment(kTestImage));
} // namespace

void Note(TavixEngine::Component* who, const char* what)
{
    // A component on an object named "Tile" noting "widths" adds "Tile:widths"; the component must
    // be non-null and attached to an object.
    Trace().push_back(who->get_gameObject()->get_name()->ToUtf8() + ":" + what);
}

float TracedSource::Asked(const char* what, float answer)
{
    Note(this, what);
    return answer;
}

// Notes the question itself, as Asked would carry the integer priority through a float.
int32_t TracedSource::get_sizePriority()
{
    Note(this, "priority");
    return m_Priority;
}
} // namespace LayoutTests

using namespace LayoutTests;

namespace
{
constexpr uint32_t kGetter = kVortanMethodSlot | kVortanMethodAttrSpecialName;
} // namespace

VORTAN_CLASS_BEGIN(SizeSource, kTestImage, "LayoutTests", "SizeSource", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kGetter);
    VORTAN_METHOD(get_desiredWidth, kGetter);
    VORTAN_METHOD(get_growWidth, kGetter);
    VORTAN_METHOD(get_minimumHeight, kGetter);
    VORTAN_METHOD(get_desiredHeight, kGetter);
    VORTAN_METHOD(get_growHeight, kGetter);
    VORTAN_METHOD(get_sizePriority, kGetter);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TracedSource, kTestImage, "LayoutTests", "TracedSource", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutSizeSource);
    // Unlike SizeSource, both Compute methods leave no trace here; the getters do.
    VORTAN_METHOD(ComputeWidthInputs, kVortanMethodSlot);
    VORTAN_METHOD(ComputeHeightInputs, kVortanMethodSlot);
    VORTAN_METHOD(get_minimumWidth, kGetter);
    VORTAN_METHOD(get_desiredWidth, kGetter);
    VORTAN_METHOD(get_growWidth, kGetter);
    VORTAN_METHOD(get_minimumHeight, kGetter);
    VORTAN_METHOD(get_desiredHeight, kGetter);
    VORTAN_METHOD(get_growHeight, kGetter);
    VORTAN_METHOD(get_sizePriority, kGetter);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Group, kTestImage, "LayoutTests", "Group", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(LayoutContainer);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Fitter, kTestImage, "LayoutTests", "Fitter", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutArranger);
    // Group and Fitter share method names; this interface and the "fit" entries set Fitter apart.
    VORTAN_IMPLEMENTS(SelfLayoutArranger);
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()
