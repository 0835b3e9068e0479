#include "Runtime/Objects/RectTransform.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(RectTransform, 224, .classNamespace = "UI")
} // namespace UI
