#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Whole-file and range I/O by path, each through its own File opened and closed within the call.

// Files larger than this are not read into a string.
constexpr uint64_t kMaxTextFileSize = 2147483631u;

// The whole file into out (resized to the file size). Fails with out untouched when the file
// cannot be opened or is too large, and with out cleared when fewer bytes than the size arrived.
bool ReadTextFile(core::string& out, const core::string& path);
// length bytes at position into buffer; false when the file cannot be opened or the whole range
// could not be read.
bool ReadFileRange(const core::string& path, void* buffer, uint64_t position, uint64_t length);
// Replaces the file's contents; false when it cannot be opened, written or closed.
bool WriteBytesToFile(const void* data, uint64_t size, const core::string& path);
