#include "Runtime/Objects/Component.h"

namespace Tavix
{
TAVIX_IMPLEMENT_OBJECT(Component, 2, .classNamespace = "Tavix")
} // namespace Tavix
