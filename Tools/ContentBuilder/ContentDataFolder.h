#pragma once

#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentShaders.h"

// Builds the player's data files from the object sources in DIR/Data: one "<file>.json" per output
// file ("globalgamemanagers.json" -> "globalgamemanagers"), each {"objects": [{"id": localID,
// "class": "ClassName", "fields": {...}}, ...]}. Two passes: every object of every file is created
// first, then the fields are read with references resolved to the target objects, so a reference
// may point forward or into another file. The files are then written with type trees; packed into
// "data.tavix3d" (the default) or, with loose, as separate files (no archive).
// Every script mapper of the content lists the shaders given (the builder's own). Sources of a
// generated folder (the level tool's scenes) join DIR/Data's, each replacing the file of its name.
// A generated file's sound and image paths start from the generated folder, the others' from DIR.
bool BuildContentDataFolder(const std::string& contentFolder, const std::string& outFolder, bool loose, std::string& error,
                            const std::vector<ContentShaderEntry>& shaders = {}, const std::string& generatedFolder = "");

constexpr const char* kContentDataArchiveName = "data.tavix3d";
