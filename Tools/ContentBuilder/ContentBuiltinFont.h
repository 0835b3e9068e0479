#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;

// One object of the built-in resources file with its fixed local identifier.
struct ContentBuiltinObject
{
    int64_t localIdentifier;
    Object* object;
};

// The font package's regular sans face: the data of the built-in font.
constexpr const char* kBuiltinFontSourceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The built-in font "Arial.ttf" (a resource name only): a dynamic font whose data is the file above,
// read now, and its one-channel texture, appended to objects under the catalogue's local identifiers
// (the font's material follows once materials are stored). The objects are live and registered; the
// caller writes and destroys them. False with error when the file cannot be read.
bool CreateBuiltinFontObjects(std::vector<ContentBuiltinObject>& objects, std::string& error,
                              const char* sourceFile = kBuiltinFontSourceFile);
