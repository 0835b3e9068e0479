#pragma once

#include <string>

#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Tests/Scripts/UI/UiFrameworkTestObjects.h"

// Layout components of the layout suites, in their own test image; each writes "object:call" to the
// trace.
namespace LayoutTests
{
using namespace TavixEngine::UI;
using UiFrameworkTests::Strings;
using UiFrameworkTests::Trace;

constexpr const char* kTestImage = "LayoutTests.dll";

void Note(TavixEngine::Component* who, const char* what);

// States sizes at a priority, as a drawable (0) or a group would.
class SizeSource : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SizeSource, TavixEngine::VortanBehaviour)

public:
    void ComputeWidthInputs() { Note(this, "widths"); }
    void ComputeHeightInputs() { Note(this, "heights"); }
    float get_minimumWidth() { return m_MinimumWidth; }
    float get_desiredWidth() { return m_DesiredWidth; }
    float get_growWidth() { return -1.0f; }
    float get_minimumHeight() { return -1.0f; }
    float get_desiredHeight() { return -1.0f; }
    float get_growHeight() { return -1.0f; }
    int32_t get_sizePriority() { return m_Priority; }

    float m_MinimumWidth = -1.0f;
    float m_DesiredWidth = -1.0f;
    int32_t m_Priority = 0;
};

// States heights and writes each question it is asked to the trace.
class TracedSource : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TracedSource, TavixEngine::VortanBehaviour)

public:
    void ComputeWidthInputs() {}
    void ComputeHeightInputs() {}
    float get_minimumWidth() { return Asked("minimum width", -1.0f); }
    float get_desiredWidth() { return Asked("desired width", -1.0f); }
    float get_growWidth() { return Asked("grow width", -1.0f); }
    float get_minimumHeight() { return Asked("minimum height", m_MinimumHeight); }
    float get_desiredHeight() { return Asked("desired height", m_DesiredHeight); }
    float get_growHeight() { return Asked("grow height", -1.0f); }
    int32_t get_sizePriority();

    float m_MinimumHeight = -1.0f;
    float m_DesiredHeight = -1.0f;
    int32_t m_Priority = 0;

private:
    float Asked(const char* what, float answer);
};

// Places its children.
class Group : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Group, TavixEngine::VortanBehaviour)

public:
    void ArrangeWidths() { Note(this, "group widths"); }
    void ArrangeHeights() { Note(this, "group heights"); }
};

// Sizes its own rect.
class Fitter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Fitter, TavixEngine::VortanBehaviour)

public:
    void ArrangeWidths() { Note(this, "fit widths"); }
    void ArrangeHeights() { Note(this, "fit heights"); }
};
} // namespace LayoutTests
