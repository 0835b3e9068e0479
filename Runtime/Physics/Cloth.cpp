#include "Runtime/Physics/Cloth.h"

namespace Tavix
{
TAVIX_IMPLEMENT_OBJECT(Cloth, 183, .classNamespace = "Tavix")
} // namespace Tavix
