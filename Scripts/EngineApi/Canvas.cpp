#include "Scripts/EngineApi/Canvas.h"

VORTAN_CLASS_BEGIN(TavixEngine::Canvas, TavixEngine::kImage, "TavixEngine", "Canvas", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(willRenderCanvases, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SendWillRenderCanvases, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::Action* TavixEngine::Canvas::willRenderCanvases = nullptr;

void TavixEngine::Canvas::SendWillRenderCanvases()
{
    if (willRenderCanvases != nullptr)
        willRenderCanvases->Invoke();
}
