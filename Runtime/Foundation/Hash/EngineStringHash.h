#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// The engine's hash of text keys in its hash tables: 5381, then for every byte h = (h * 33) ^ byte.
// Cheap and good enough for paths and names; not for anything an attacker chooses in bulk.
inline uint32_t ComputeEngineStringHash(const char* text, size_t length)
{
    uint32_t hash = 5381;
    for (size_t i = 0; i < length; ++i)
        hash = (hash * 33u) ^ static_cast<unsigned char>(text[i]);
    return hash;
}

struct EngineStringHash
{
    size_t operator()(const core::string& text) const { return ComputeEngineStringHash(text.data(), text.size()); }
};
