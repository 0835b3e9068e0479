#pragma once

#include <string>

#include "Runtime/Serialization/Json/JsonDocument.h"

// A scene source's "gi" member written as the scene's realtime GI data files, with the kit's own
// writers, into `folder` (the player reads them from "GI/<scene>" beside the scene):
//   "systems": [{"hash": radiosity-system hash, "guid": the kit's system GUID, "output": [w, h],
//     "clusters": [{"position": [x, y, z], "normal": [x, y, z], "area": a, "albedo": [r, g, b],
//                   "texel": output texel it lights, "instance": renderer instance hash}],
//     "formFactors": per cluster, [[cluster, fraction of its exitance received], ...]}]
//   "probeSets": [{"hash": probe-set hash, "guid": GUID, "systems": [system GUIDs],
//     "probes": [{"position": [x, y, z], "transfer": [[system index, cluster, sh0, ... sh8], ...]}]}]
// Hashes and GUIDs are 32 hex digits, two per byte in memory order. False with error set for a
// malformed member or an index out of range.
bool WriteContentGIData(const JsonValue& json, const std::string& folder, std::string& error);
