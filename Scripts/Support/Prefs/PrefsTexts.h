#pragma once

#include "Scripts/Support/SupportTexts.h"

// The texts of the stored lists' errors and log line: one text per role. The empty-list text is the
// support scripts' shared error opening (kEmptyListText).
namespace Support::PrefsTexts
{
inline constexpr char kEmptyListMiddle[] = " list is empty; nothing is stored under the key ";
inline constexpr char kEmptyBoolList[] = "Error: an empty bool list is not stored under the key ";
inline constexpr char kEmptyStringList[] = "Error: an empty string list is not stored under the key ";
inline constexpr char kNullString[] = "Error: a null string is not stored in the list under the key ";
inline constexpr char kLongString[] = "Error: a string of 256 or more characters is not stored in the list under the key ";
inline constexpr char kCorruptValue[] = "Error: the stored value is corrupt under the key ";
inline constexpr char kNotBoolList[] = " does not hold a stored bool list";
inline constexpr char kNotStringList[] = " does not hold a stored string list";
inline constexpr char kWrongKind[] = " does not hold a stored list of ";
inline constexpr char kStoredKind[] = " holds a stored value of the kind ";
inline constexpr char kClosing[] = ".";
// Joins a string list's Base64 header to its strings: outside the Base64 alphabet and "=".
inline constexpr char16_t kStringListSeparator = u'|';
} // namespace Support::PrefsTexts
