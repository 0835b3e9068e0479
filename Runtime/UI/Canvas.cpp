#include "Runtime/UI/Canvas.h"

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(Canvas, 223, .classNamespace = "UI")

void Canvas::CleanupBeforeDestroy()
{
    WaitForJobs(m_BatchData.m_JobTicket);
    m_BatchData.ReleaseResources();
    Super::CleanupBeforeDestroy();
}
} // namespace UI
