#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(CanvasRenderer, 222, .classNamespace = "UI")
} // namespace UI
