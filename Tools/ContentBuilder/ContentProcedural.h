#pragma once

#include <string>

class ProceduralTexture;

// A procedural texture's baked pixels from a PNG source: decoded to RGBA32 with the engine's codec,
// the whole mip chain built after level 0, top row first as a Texture2D's PNG is read. False with
// error for a file that cannot be read or does not decode.
bool BakeContentProceduralImage(const std::string& path, ProceduralTexture& texture, std::string& error);
