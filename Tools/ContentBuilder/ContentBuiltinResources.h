#pragma once

#include <string>
#include <vector>

#include "Tools/ContentBuilder/ContentShaders.h"

// The built-in resources file ("tavix default resources" in the data folder): the objects listed in
// Content/BuiltinResources/BuiltinResources.json, each written at the fixed local id the engine's
// built-in resource catalogue gives its name. An entry is {"name": catalogue name, "id": local id,
// "shader": description file beside the list}, or "image" (a PNG beside the list, as a texture), or
// "sprite" (the local id of an image listed before it, whole, as a sprite). The built-in
// font (ContentBuiltinFont.h), the primitive and light-volume meshes and the spot lights' soft
// cookie are added to every such file.
// False with error set when the list or an entry does not build.
// shaders (when given) receives an entry per built-in shader under the built-in resources path.
bool BuildBuiltinResources(const std::string& folder, const std::string& outputPath, std::string& error,
                           std::vector<ContentShaderEntry>* shaders = nullptr);

constexpr const char* kBuiltinResourcesListFile = "BuiltinResources.json";
constexpr const char* kBuiltinResourcesFileName = "tavix default resources";
