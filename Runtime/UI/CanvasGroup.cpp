#include "Runtime/UI/CanvasGroup.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(CanvasGroup, 225, .classNamespace = "UI")
} // namespace UI
