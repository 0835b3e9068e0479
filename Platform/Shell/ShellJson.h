#pragma once

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Foundation/Text/JsonStackReserve.h"

// The shell's JSON files (defaults, the cloud copy, notification payloads): the library's documents and
// writers over a stack allocator of the shell's own, whose empty stacks are safe to test for room.
struct ShellJsonStackAllocator : rapidjson::CrtAllocator
{
};
using ShellJsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<>, ShellJsonStackAllocator>;
using ShellJsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ShellJsonStackAllocator>;
// NaN and infinity are written as the parse flags read them back.
using ShellJsonWriter = rapidjson::Writer<ShellJsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ShellJsonStackAllocator,
                                          rapidjson::kWriteNanAndInfFlag>;

// Names the writer's nesting-level record, which the library keeps protected.
struct ShellJsonWriterLevel : ShellJsonWriter
{
    using ShellJsonWriter::Level;
};

TAVIX_JSON_STACK_RESERVE(ShellJsonStackAllocator, ShellJsonDocument::ValueType) // the document's values
TAVIX_JSON_STACK_RESERVE(ShellJsonStackAllocator, char)                         // the parser's and the buffer's text
TAVIX_JSON_STACK_RESERVE(ShellJsonStackAllocator, rapidjson::SizeType)          // the iterative parser's counts
TAVIX_JSON_STACK_RESERVE(ShellJsonStackAllocator, ShellJsonWriterLevel::Level)  // the writer's nesting
