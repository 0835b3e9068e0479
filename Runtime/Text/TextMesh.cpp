#include "Runtime/Text/TextMesh.h"

namespace TextRenderingPrivate
{
TAVIX_IMPLEMENT_OBJECT(TextMesh, 102, .classNamespace = "TextRenderingPrivate")
} // namespace TextRenderingPrivate
