#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/TimeManager.h"

#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/MaskAwareGraphic.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Scripts/UI/UiFrameworkTestObjects.h"

// Script classes of the drawing suites, in their own test image.
namespace DrawingTests
{
using namespace TavixEngine::UI;
using UiFrameworkTests::Strings;
using UiFrameworkTests::Trace;

constexpr const char* kTestImage = "DrawingTests.dll";

// A queued element that writes "name:what" for every call it gets, and may queue another element or
// raise from a phase.
class TraceElement : public System::Object
{
    VORTAN_CLASS(TraceElement, System::Object)

public:
    void RunRebuildPhase(RebuildPhase phase);
    TavixEngine::Transform* GetOwnerTransform() { return m_Owner; }
    void OnLayoutPhasesDone() { Say("layoutDone"); }
    void OnGraphicPhasesDone();
    bool IsDestroyedElement() { return m_Destroyed; }
    System::String* ToString() { return System::String::New(m_Name); }

    const char* m_Name = "";
    TavixEngine::Transform* m_Owner = nullptr;
    bool m_Destroyed = false;
    int32_t m_RaiseAt = -1;
    bool m_RaiseWhenGraphicDone = false;
    // From this phase, queue m_Other: for layout when m_OtherForLayout, else for graphics.
    int32_t m_QueueAt = -1;
    TraceElement* m_Other = nullptr;
    bool m_OtherForLayout = false;
    bool m_DequeueSelf = false;

private:
    void Say(const std::string& what) { Trace().push_back(std::string(m_Name) + ":" + what); }
};

class TestClipper : public System::Object
{
    VORTAN_CLASS(TestClipper, System::Object)

public:
    void ApplyClipping() { Trace().push_back(std::string(m_Name) + ":clip"); }

    const char* m_Name = "";
};

// A drawable that keeps the default quad.
class PlainGraphic : public Graphic
{
    VORTAN_CLASS(PlainGraphic, Graphic)

public:
    PlainGraphic() { useLegacyMeshFill = false; }
};

// A drawable that rect masks clip, keeping the default quad.
class ClippedGraphic : public MaskAwareGraphic
{
    VORTAN_CLASS(ClippedGraphic, MaskAwareGraphic)

public:
    ClippedGraphic() { useLegacyMeshFill = false; }
};

// A drawable left on the legacy fill: its mesh goes through the obsolete mesh overloads.
class LegacyGraphic : public Graphic
{
    VORTAN_CLASS(LegacyGraphic, Graphic)
};

// Counts the meshes it sees; may break them the ways a faulty effect would.
class MeshProbe : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MeshProbe, TavixEngine::VortanBehaviour)

public:
    void ModifyMesh(TavixEngine::Mesh*) { ++m_LegacyCalls; }
    void ModifyMesh(VertexHelper* helper);

    int32_t m_Calls = 0;
    int32_t m_LegacyCalls = 0;
    int32_t m_VerticesSeen = -1;
    bool m_AddPositionOnly = false;
    bool m_AddOutOfRangeTriangle = false;
};

// A hit filter that answers as set and notes that it was asked.
class TestHitFilter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TestHitFilter, TavixEngine::VortanBehaviour)

public:
    bool IsHitLocationValid(TavixEngine::Vector2, TavixEngine::Camera*);

    bool m_Answer = true;
};

// Swaps in its own material.
class MaterialSwap : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MaterialSwap, TavixEngine::VortanBehaviour)

public:
    TavixEngine::Material* OverrideMaterial(TavixEngine::Material*) { return m_Material; }

    TavixEngine::Material* m_Material = nullptr;
};
// A log handler that keeps the context objects of the exceptions logged through it.
class ExceptionContexts : public System::Object
{
    VORTAN_CLASS(ExceptionContexts, System::Object)

public:
    void LogFormatted(TavixEngine::LogType, TavixEngine::Object*, System::String*, System::ArrayOf<System::Object*>*) {}
    void LogException(System::Exception*, TavixEngine::Object* context) { m_Contexts->Add(context); }

    System::Collections::Generic::List<TavixEngine::Object*>* m_Contexts =
        System::Collections::Generic::List<TavixEngine::Object*>::New();
};

template <class Native, class Wrapper>
Native* NativeOf(Wrapper* wrapper)
{
    return static_cast<Native*>(ScriptingObjectToNative(wrapper));
}

using Node = TavixEngine::GameObject;
using TavixEngine::CanvasRenderer;
using TavixEngine::Vector2;
using TavixEngine::Vector3;

// Drawables on an overlay canvas, driven frame by frame on the test clock.
class GraphicSuite : public testing::Test
{
protected:
    void SetUp() override
    {
        m_CanvasObject = m_Objects.Object("canvas");
        m_Canvas = m_CanvasObject->AddComponentOfType<TavixEngine::Canvas>();
        NativeOf<::UI::Canvas>(m_Canvas)->SetStoredRenderMode(::UI::ScreenSpaceOverlay);
        Frame();
    }
    void TearDown() override
    {
        m_Objects.DestroyAll();
        Frame(); // the destroyed graphics leave the queues
    }
    // A drawable of the given size and centre offset, with a mesh probe after it.
    PlainGraphic* NewGraphic(const char* name, Vector2 position, Vector2 size, Node* parent = nullptr)
    {
        return NewDrawable<PlainGraphic>(name, position, size, parent);
    }
    template <class Drawable>
    Drawable* NewDrawable(const char* name, Vector2 position, Vector2 size, Node* parent = nullptr)
    {
        Node* object = NewRectObject(name, position, size, parent);
        object->AddComponentOfType<CanvasRenderer>();
        Drawable* graphic = object->AddComponentOfType<Drawable>();
        object->AddComponentOfType<MeshProbe>();
        return graphic;
    }
    Node* NewRectObject(const char* name, Vector2 position, Vector2 size, Node* parent = nullptr)
    {
        Node* object = m_Objects.Object(name, parent != nullptr ? parent : m_CanvasObject);
        auto* rect = VortanAs<TavixEngine::RectTransform>(object->get_transform());
        rect->set_anchoredPosition(position);
        rect->set_sizeDelta(size);
        return object;
    }
    static MeshProbe* ProbeOf(Graphic* graphic) { return graphic->get_gameObject()->GetComponentOfType<MeshProbe>(); }
    // One frame of the clock, its coroutines, then the canvases' will-render notification.
    void Frame()
    {
        m_Now += 0.1;
        m_Time->SetFrameTime(m_Now);
        m_Time->SetFrameCount(++m_FrameCount);
        m_Calls->Update(FramePass);
        TavixEngine::Canvas::SendWillRenderCanvases();
    }
    static std::vector<Vector3> WorkVertices()
    {
        auto* vertices = Graphic::SharedWorkMesh()->GetVertices();
        return vertices != nullptr ? std::vector<Vector3>(vertices->begin(), vertices->end()) : std::vector<Vector3>{};
    }
    static std::vector<int32_t> WorkTriangles()
    {
        auto* triangles = Graphic::SharedWorkMesh()->GetTriangles(0);
        return triangles != nullptr ? std::vector<int32_t>(triangles->begin(), triangles->end()) : std::vector<int32_t>{};
    }

    UiFrameworkTests::MadeObjects m_Objects;
    NewManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    NewManagerInSlot<DelayedCallManager> m_Calls{kDelayedCallManagerSlot};
    double m_Now = 0.0;
    int m_FrameCount = 0;
    Node* m_CanvasObject = nullptr;
    TavixEngine::Canvas* m_Canvas = nullptr;
};
} // namespace DrawingTests
