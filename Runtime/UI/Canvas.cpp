#include "Runtime/UI/Canvas.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(Canvas, 223, .classNamespace = "UI")
} // namespace UI
