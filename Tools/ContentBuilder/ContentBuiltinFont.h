#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Object;
class Shader;

// One object of the built-in resources file with its fixed local identifier.
struct ContentBuiltinObject
{
    int64_t localIdentifier;
    Object* object;
};

// The font package's regular sans face: the data of the built-in font.
constexpr const char* kBuiltinFontSourceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The built-in font "Arial.ttf" (a resource name only): a dynamic font whose data is the file above,
// read now, its one-channel texture and, given the built-in font shader ("Font.shader"), its material
// on that shader and texture, appended to objects under the catalogue's local identifiers. The objects
// are live and registered; the caller writes and destroys them. False with error when the file cannot
// be read.
bool CreateBuiltinFontObjects(std::vector<ContentBuiltinObject>& objects, std::string& error,
                              const char* sourceFile = kBuiltinFontSourceFile, Shader* fontShader = nullptr);
