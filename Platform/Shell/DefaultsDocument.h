#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The stored form of a defaults dictionary: one JSON object, key -> value. Kinds survive the round
// trip: a JSON integer is an integer, a JSON number with a fraction or exponent ("2.0") is a
// floating-point value, strings are text, arrays of strings are string lists. Non-finite numbers are
// written as NaN / Infinity and read back. Used for the user defaults file and the cloud store file.

using DefaultsValue = std::variant<std::string, int64_t, double, std::vector<std::string>>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

// Largest defaults or cloud file read; anything larger is refused rather than loaded.
constexpr size_t kMaxDefaultsFileSize = 16u * 1024u * 1024u;

// Parses a JSON object of defaults values. False (error set, out untouched) for text that is not
// JSON, a top level that is not an object, or a value of another kind (objects, numbers in arrays,
// keys or text that are not UTF-8). With dropped given, a member whose number is out of double range
// ("1e400") is left out alone and its key listed there, in place of refusing the whole text.
bool ParseDefaultsDictionary(const char* bytes, size_t size, DefaultsDictionary& out, std::string& error,
                             std::vector<std::string>* dropped = nullptr);

// Parses a JSON object whose members are defaults objects (the cloud store: entry key -> dictionary).
bool ParseDefaultsEntries(const char* bytes, size_t size, std::map<std::string, DefaultsDictionary>& out,
                          std::string& error);

std::string WriteDefaultsDictionary(const DefaultsDictionary& dictionary);
std::string WriteDefaultsEntries(const std::map<std::string, DefaultsDictionary>& entries);

// Writes bytes to path through a temporary file in the same folder and a rename, so a reader sees
// the old file or the new one, never a part. Makes missing parent folders. False (error set, the old
// file intact) on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// Makes the folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

// The file's modification time in nanoseconds since the epoch, or nothing when it does not exist.
std::optional<int64_t> FileModifiedNs(const std::string& path);
