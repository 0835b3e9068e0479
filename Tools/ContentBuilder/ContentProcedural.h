#pragma once

#include <string>

#include "Runtime/Serialization/Json/JsonDocument.h"

class ProceduralTexture;
class SubstanceArchive;

// A procedural texture's baked pixels from a PNG source: decoded to RGBA32 with the engine's codec,
// the whole mip chain built after level 0, top row first as a Texture2D's PNG is read. False with
// error for a file that cannot be read or does not decode.
bool BakeContentProceduralImage(const std::string& path, ProceduralTexture& texture, std::string& error);

// A package's packed graphs from their description (`"graph"` of a SubstanceArchive entry): an object
// with "graphs", each with "name", "inputs" ({"uid", "type", "name", "default"}), "nodes" ({"kind"
// by name, "parameters", "sources", "bindings" of {"parameter", "component", "input" by name}) and
// "outputs" ({"uid", "name", "node", "mipCount"}). Written in the kit's format and read back with the
// kit's checks; false with error for a description the kit refuses.
bool BuildContentProceduralPackage(const JsonValue& description, SubstanceArchive& package, std::string& error);
