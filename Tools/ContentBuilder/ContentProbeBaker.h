#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Serialization/Json/JsonDocument.h"

class LightProbes;

// Fills probes from positions and their coefficients: the Delaunay tetrahedra of the positions (by
// Qhull; for probes five or more to a sphere, as on a regular grid, a triangulation with no flat cell
// close to it), one outer cell per hull face with its hull-offset polynomial, and the hull rays. False
// with error set for fewer than four positions, a flat set or a degenerate tetrahedron.
bool BakeLightProbes(const std::vector<Vector3f>& positions, const std::vector<SphericalHarmonicsL2>& coefficients,
                     LightProbes& probes, std::string& error);

// A LightProbes entry's "probes": [{"position": [x, y, z], "sh": [27 numbers]} or with "color":
// [r, g, b] for a probe of that ambient colour], baked as above.
bool BakeContentLightProbes(const JsonValue& json, LightProbes& probes, std::string& error);
