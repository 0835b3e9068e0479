#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GI/Realtime/RadiosityData.h"

class FileAccessor;
namespace GIKit
{
class IGeoStream;
}

// The GI data files: one per system or probe set and data item, named after the Hash128 of its
// owner and kept in the sub-folder named after the hash's first byte.

// -1 gives "neo"; 0 to 5 "ref", "sse", "nil", "nil", "nil", "neo"; anything else "nil".
const char* GetGIDataPlatformName(int platform);
// The first two hex digits, "/", the 32 digits, "." and the extension.
core::string GetGIFileName(const Hash128& hash, const char* extension);

// Opens name inside folder; a folder under "archive:/" falls back to the "Lightmaps" folder two
// levels above. Unless quiet, a miss logs "Failed opening GI file" with the relative name.
bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& name, bool quiet);

// One reader per kind of file. A file that does not open gives false; one that opens but yields
// nothing gives false with "Failed reading from", or true and a null result when quiet.
bool ReadGIInputWorkspace(GIKit::InputWorkspace** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);
bool ReadGIVisibilityData(GIKit::VisibilityData** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);
bool ReadGIClusterAlbedoData(GIKit::ClusterAlbedoWorkspaceMaterialData** out, const core::string& folder, const Hash128& hash,
                             int platform, bool quiet);
bool ReadGISystemCore(GIKit::RadSystemCore** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);
bool ReadGIRGBXTexture(GIKit::GeoRGBXTexture** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);
bool ReadGIEcmData(GIEcmData** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);
bool ReadGIProbeSetCore(GIKit::RadProbeSetCore** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);
bool ReadGIProbeSetPositions(ProbeSetPositions** out, const core::string& folder, const Hash128& hash, int platform, bool quiet);

// The "pos" content: a count, then that many 16-byte positions (refused when they cannot all follow).
bool ReadProbeSetPositions(ProbeSetPositions& positions, GIKit::IGeoStream& stream);
// The "ecm" content; null when it cannot be read whole.
GIEcmData* ReadEcmData(GIKit::IGeoStream& stream);

// Each component c becomes the int32 of c x 1000 + 0.5 truncated toward zero; the 12 bytes are
// hashed with seeds 0 and 0.
Hash128 HashQuantizedVector3(const Vector3f& value);
