#include "Runtime/Text/Font.h"

namespace TextRendering
{
TAVIX_IMPLEMENT_OBJECT(Font, 128, .classNamespace = "TextRendering")
} // namespace TextRendering
