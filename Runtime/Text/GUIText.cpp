#include "Runtime/Text/GUIText.h"

namespace TextRenderingPrivate
{
TAVIX_IMPLEMENT_OBJECT(GUIText, 132, .classNamespace = "TextRenderingPrivate")
} // namespace TextRenderingPrivate
