/*
 * Implements the scripted helpers of the drawing suites and registers their classes in the test
 * image. The helpers behave as their fields tell them: a test sets those first, the framework then
 * calls in through the registered interfaces, and the helper records the call in Trace() or in its
 * own members. Some fields make a helper misbehave on purpose, by raising or by spoiling a mesh,
 * so that a test can watch how the caller reacts.
 */
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

namespace DrawingTests
{
namespace
{
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the pointer, which is why nothing here deletes it.
testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new UiFrameworkTests::UiFrameworkEnvironment(kTestImage));
} // namespace

// Records the phase first and raises last, so a raising phase still shows in the trace and any
// queueing set for it has been done. With m_QueueAt 1 and m_Other "late", phase 1 of "layout"
// gives "layout:1" and then "layout:queued late".
void TraceElement::RunRebuildPhase(RebuildPhase phase)
{
    const int32_t number = static_cast<int32_t>(phase);
    Say(std::to_string(number));
    if (number == m_QueueAt && m_Other != nullptr)
    {
        const bool queued = m_OtherForLayout ? CanvasRebuildQueue::TryQueueForLayout(AsRebuildable(m_Other))
                                             : CanvasRebuildQueue::TryQueueForGraphic(AsRebuildable(m_Other));
        Say(std::string(queued ? "queued " : "refused ") + m_Other->m_Name);
    }
    // A completion call made by the dequeue runs inside this phase: "leaving:graphicDone" lands
    // between "leaving:1" and "leaving:2".
    if (number == m_QueueAt && m_DequeueSelf)
        CanvasRebuildQueue::DequeueElement(AsRebuildable(this));
    if (number == m_RaiseAt)
        VortanThrow<System::InvalidOperationException>("a phase failed");
}

void TraceElement::OnGraphicPhasesDone()
{
    Say("graphicDone");
    if (m_RaiseWhenGraphicDone)
        VortanThrow<System::InvalidOperationException>("a completion call failed");
}

void MeshProbe::ModifyMesh(VertexHelper* helper)
{
    ++m_Calls;
    // Read before the lines below add anything, so it is the count the mesh arrived with.
    m_VerticesSeen = helper->GetVertexCount();
    if (m_AddPositionOnly)
        helper->m_Positions->Add(TavixEngine::Vector3(1.0f, 1.0f, 0.0f));
    // With four vertices the third index is 9, while the highest valid one is 3.
    if (m_AddOutOfRangeTriangle)
        helper->AppendTriangle(0, 1, helper->GetVertexCount() + 5);
}

bool TestHitFilter::IsHitLocationValid(TavixEngine::Vector2, TavixEngine::Camera*)
{
    Trace().push_back(get_gameObject()->get_name()->ToUtf8() + ":asked");
    return m_Answer;
}
} // namespace DrawingTests

using namespace DrawingTests;

VORTAN_CLASS_BEGIN(TraceElement, kTestImage, "DrawingTests", "TraceElement", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    // Members that point to script objects are registered as fields; plain flags and numbers are
    // left out.
    VORTAN_FIELD(m_Owner, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Other, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TestClipper, kTestImage, "DrawingTests", "TestClipper", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IClipSource);
    VORTAN_METHOD(ApplyClipping, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(PlainGraphic, kTestImage, "DrawingTests", "PlainGraphic", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ClippedGraphic, kTestImage, "DrawingTests", "ClippedGraphic", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LegacyGraphic, kTestImage, "DrawingTests", "LegacyGraphic", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MeshProbe, kTestImage, "DrawingTests", "MeshProbe", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IMeshModifier);
    // ModifyMesh is overloaded, so the member pointer type is spelled out to say which version is
    // registered.
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(TavixEngine::Mesh*), kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(ModifyMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TestHitFilter, kTestImage, "DrawingTests", "TestHitFilter", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IHitLocationFilter);
    VORTAN_METHOD(IsHitLocationValid, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MaterialSwap, kTestImage, "DrawingTests", "MaterialSwap", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IMaterialOverrider);
    VORTAN_FIELD(m_Material, kVortanFieldAttrPublic);
    VORTAN_METHOD(OverrideMaterial, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ExceptionContexts, kTestImage, "DrawingTests", "ExceptionContexts", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TavixEngine::LogHandlerInterface);
    VORTAN_FIELD(m_Contexts, kVortanFieldAttrPublic);
    // Has an empty body, so formatted messages are dropped and the handler keeps the contexts of
    // exceptions alone.
    VORTAN_METHOD(LogFormatted, kVortanMethodSlot);
    VORTAN_METHOD(LogException, kVortanMethodSlot);
VORTAN_CLASS_END()
