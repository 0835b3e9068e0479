#pragma once

#include <cstddef>

#include <rapidjson/document.h>
#include <rapidjson/internal/stack.h>

#include "Runtime/Foundation/Text/JsonStackReserve.h"
#include "Runtime/Serialization/Json/JsonAllocator.h"

// The JSON tree the transfer back-ends read and build: UTF-8, all memory from JsonAllocator (the
// values through the document's pool, the parse stack directly).
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPoolAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, JsonAllocator>;

// The parse stacks of the JSON back-ends, safe to test for room while empty.
TAVIX_JSON_STACK_RESERVE(JsonAllocator, JsonValue) // the document's value stack
TAVIX_JSON_STACK_RESERVE(JsonAllocator, char)      // the parser's string and number stack
