#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// How the JSON back-ends classify a transferred type: scalars, strings, arrays (JSON arrays), the
// engine value types (a TransferJsonValue routine, JsonValueTransfers.h), and records with a
// Transfer member of their own.

template <class T>
struct IsJsonString : std::false_type
{
};
template <class Traits, class Allocator>
struct IsJsonString<std::basic_string<char, Traits, Allocator>> : std::true_type
{
};

template <class T>
struct IsJsonArray : std::false_type
{
};
template <class T>
struct IsJsonArray<dynamic_array<T>> : std::true_type
{
};
template <class T, class Allocator>
struct IsJsonArray<std::vector<T, Allocator>> : std::true_type
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no element references: use dynamic_array<bool>");
};

template <class T, class Backend>
concept HasJsonValueTransfer = requires(Backend& transfer, T& value) { TransferJsonValue(transfer, value); };

template <class T>
inline constexpr bool kJsonUnsupportedType = false;
