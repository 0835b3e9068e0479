#pragma once

namespace Support
{
// The shared error opening of the support scripts; the stored lists' empty-list text begins with it too.
inline constexpr char kEmptyListText[] = "Error: ";
} // namespace Support
