#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Serialization/Json/JsonDocument.h"

class Object;

// A reference as the content spells it: {"ref": localID} for an object of the same file, {"ref":
// localID, "file": "name"} for one of another output file, {"shader": "name"} for a shader the build
// wrote to the shaders file. Answers the instance id of the target, or
// 0 with error set.
using ContentReferenceResolver = std::function<int32_t(const JsonValue& reference, std::string& error)>;

// Reads fields into a live object through its own serialized layout: every field the JSON object
// names gets the JSON value (numbers, booleans, texts, arrays, nested objects, references), every
// other field keeps its current value. False with error (naming the field) on a value of the wrong
// kind or an unresolved reference; the object is then unchanged.
// A member named heldBack (when given) is read as if absent, for a field the caller applies itself.
bool ReadContentFields(Object& object, const JsonValue& fields, const ContentReferenceResolver& resolve, std::string& error,
                       const char* heldBack = nullptr);

// Exactly `count` numbers of a JSON array into out; false for another length or a non-number.
bool ReadJsonNumbers(const JsonValue& json, float* out, unsigned count);
