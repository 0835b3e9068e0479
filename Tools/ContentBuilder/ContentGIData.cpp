/*
 * Turns a JSON description of realtime GI into the binary files the GI kit's data format uses: six
 * files per system and two per probe set, each named from the entry's hash plus an extension.
 * WriteContentGIData checks the outer shape, then hands each entry to WriteSystem or
 * WriteProbeSet. Those validate the whole entry while filling plain source structs and byte
 * buffers, and only then write to disk. Helpers return false on bad input, and the first error
 * text ends the run, leaving files from earlier entries in place.
 */
#include "Tools/ContentBuilder/ContentGIData.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Platform/GIKit/GIKitData.h"
#include "Platform/GIKit/GIKitStream.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Tools/ContentBuilder/ContentObjects.h"

namespace
{
using namespace GIKit;

// Neutral directionality: every texel's dominant direction along the normal.
constexpr uint32_t kFlatDirectionality = 0x80808080u;
// The largest value a uint8_t holds, written once per cluster in the visibility data.
constexpr uint8_t kFullyVisible = 255;

// Reads exactly 32 hex digits, either case, into 16 bytes in text order, so the first pair becomes
// bytes[0]. A bad digit part-way leaves the earlier bytes already overwritten, so callers must
// ignore the array on failure.
bool ReadHex(const JsonValue& json, uint8_t (&bytes)[16])
{
    if (!json.IsString() || json.GetStringLength() != 32)
        return false;
    const char* text = json.GetString();
    for (int i = 0; i < 16; ++i)
    {
        unsigned value = 0;
        for (int d = 0; d < 2; ++d)
        {
            const char c = text[i * 2 + d];
            // Gives 0 to 15 for a hex digit and -1 for anything else. The pair "7f" gives 7, then
            // 7 * 16 + 15 = 127.
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes[i] = static_cast<uint8_t>(value);
    }
    return true;
}

// Fills any 16-byte id type, here Hash128 and GeoGuid, from a hex member. The bytes are copied in
// text order with no endian swap, and out is untouched when the member is missing or malformed.
template <class T>
bool ReadId(const JsonValue& object, const char* name, T& out)
{
    static_assert(sizeof(T) == 16);
    uint8_t bytes[16];
    if (!object.HasMember(name) || !ReadHex(object[name], bytes))
        return false;
    std::memcpy(&out, bytes, sizeof(bytes));
    return true;
}

// Goes through a local array so that out changes only once all three numbers have been read.
bool ReadFloat3(const JsonValue& object, const char* name, Float3& out)
{
    float values[3];
    if (!object.HasMember(name) || !ReadJsonNumbers(object[name], values, 3))
        return false;
    out = Float3{values[0], values[1], values[2]};
    return true;
}

// Accepts only a whole, non-negative number below limit: with limit 5, 4 passes and 5 fails. A
// limit of 0 rejects everything, so an index into an empty list can't get through.
bool ReadIndex(const JsonValue& json, uint32_t limit, uint32_t& out)
{
    if (!json.IsUint() || json.GetUint() >= limit)
        return false;
    out = json.GetUint();
    return true;
}

bool WriteFile(const std::string& folder, const Hash128& hash, const char* extension, const std::vector<uint8_t>& bytes,
               std::string& error)
{
    const std::filesystem::path path = std::filesystem::path(folder) / GetGIFileName(hash, extension).c_str();
    // The error_code overload keeps a folder failure from throwing. If the folder really is
    // missing, the stream below fails to open and the check after the write reports it.
    std::error_code code;
    std::filesystem::create_directories(path.parent_path(), code);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Serialises one source struct through the kit's writer into memory first, so that a refusal by
// the writer leaves any file already on disk as it was.
template <class Source>
bool WriteRecord(bool (*write)(IGeoStream&, const Source&), const Source& source, const std::string& folder, const Hash128& hash,
                 const char* extension, std::string& error)
{
    std::vector<uint8_t> bytes;
    MemoryGeoStream stream(bytes);
    if (!write(stream, source))
    {
        error = std::string("the GI kit refused the \"") + extension + "\" data of system " + Hash128ToHex(hash).c_str();
        return false;
    }
    return WriteFile(folder, hash, extension, bytes, error);
}

// Builds a system at its simplest: one sample per cluster and one weight per texel, with albedo
// and output the same size. Everything is tied together by the cluster's position in the JSON
// list, so clusters, samples, albedo and form factors must stay in the same order.
bool WriteSystem(const JsonValue& system, const std::string& folder, std::string& error)
{
    Hash128 hash;
    GeoGuid guid;
    int32_t size[2] = {0, 0};
    if (!system.IsObject() || !ReadId(system, "hash", hash) || !ReadId(system, "guid", guid) || !system.HasMember("output") ||
        !system["output"].IsArray() || system["output"].Size() != 2 || !system["output"][0].IsInt() || !system["output"][1].IsInt())
    {
        error = "a GI system needs \"hash\", \"guid\" and \"output\": [width, height]";
        return false;
    }
    size[0] = system["output"][0].GetInt();
    size[1] = system["output"][1].GetInt();
    // Both sides are tested before multiplying, because -2 by -3 would otherwise pass as 6 texels.
    // A count of 0 marks a bad size for the check below.
    const uint32_t texels = size[0] > 0 && size[1] > 0 ? static_cast<uint32_t>(size[0] * size[1]) : 0;
    if (texels == 0 || !system.HasMember("clusters") || !system["clusters"].IsArray() || system["clusters"].Size() == 0)
    {
        error = "a GI system needs a positive output size and its \"clusters\"";
        return false;
    }
    const JsonValue& clusters = system["clusters"];
    const uint32_t clusterCount = clusters.Size();

    InputWorkspaceSource workspace;
    workspace.guid = guid;
    ClusterAlbedoSource albedo;
    albedo.guid = guid;
    albedo.albedoWidth = size[0];
    albedo.albedoHeight = size[1];
    albedo.clusterCount = clusterCount;
    RadSystemCoreSource core;
    core.guid = guid;
    core.outputWidth = size[0];
    core.outputHeight = size[1];
    core.albedoWidth = size[0];
    core.albedoHeight = size[1];
    core.clusterCount = clusterCount;
    core.weightsPerTexel = 1;
    // A texel no cluster lights takes nothing.
    core.texelWeights.assign(texels, ClusterWeight{0, 0.0f});
    std::vector<uint32_t> chartOfTexel(texels, 0);
    for (uint32_t i = 0; i < clusterCount; ++i)
    {
        const JsonValue& cluster = clusters[i];
        ClusterRecord record;
        Float3 colour;
        uint32_t texel = 0;
        GeoGuid instance;
        if (!cluster.IsObject() || !ReadFloat3(cluster, "position", record.position) || !ReadFloat3(cluster, "normal", record.normal) ||
            !cluster.HasMember("area") || !cluster["area"].IsNumber() || !ReadFloat3(cluster, "albedo", colour) ||
            !cluster.HasMember("texel") || !ReadIndex(cluster["texel"], texels, texel) || !ReadId(cluster, "instance", instance))
        {
            error = "GI cluster " + std::to_string(i) + ": needs \"position\", \"normal\", \"area\", \"albedo\", \"instance\" and a "
                    "\"texel\" inside the output";
            return false;
        }
        record.area = cluster["area"].GetFloat();
        // Cluster i owns just sample i, which holds as long as clusters and samples are pushed
        // together, once per pass.
        record.firstSample = i;
        record.sampleCount = 1;
        workspace.clusters.push_back(record);
        workspace.samples.push_back(SamplePoint{record.position, record.normal});
        workspace.albedo.push_back(colour);
        albedo.entries.push_back(AlbedoTexelEntry{texel, i, instance});
        // When two clusters name the same texel, the later one replaces the earlier here and in
        // the chart map, while the albedo entries keep both.
        core.texelWeights[texel] = ClusterWeight{i, 1.0f};
        // Stored as index plus one so that 0 can mean a texel without a cluster; cluster 0 is
        // written as 1.
        chartOfTexel[texel] = i + 1;
    }
    // Rows are matched to clusters by position, so the counts must be equal. A cluster that sees
    // nothing still needs its empty list.
    if (!system.HasMember("formFactors") || !system["formFactors"].IsArray() || system["formFactors"].Size() != clusterCount)
    {
        error = "a GI system needs \"formFactors\": one list per cluster";
        return false;
    }
    for (uint32_t i = 0; i < clusterCount; ++i)
    {
        const JsonValue& row = system["formFactors"][i];
        std::vector<ClusterWeight> seen;
        // A row that is not an array skips this loop and is reported just after it.
        for (unsigned j = 0; row.IsArray() && j < row.Size(); ++j)
        {
            ClusterWeight weight;
            if (!row[j].IsArray() || row[j].Size() != 2 || !ReadIndex(row[j][0], clusterCount, weight.cluster) || !row[j][1].IsNumber())
            {
                error = "GI form factor " + std::to_string(j) + " of cluster " + std::to_string(i) + ": needs [cluster, fraction]";
                return false;
            }
            weight.weight = row[j][1].GetFloat();
            seen.push_back(weight);
        }
        if (!row.IsArray())
        {
            error = "GI form factors of cluster " + std::to_string(i) + ": not a list";
            return false;
        }
        core.formFactors.push_back(std::move(seen));
    }

    std::vector<uint8_t> visibility;
    MemoryGeoStream visibilityStream(visibility);
    WriteVisibilityData(visibilityStream, std::vector<uint8_t>(clusterCount, kFullyVisible));
    GeoRGBXTexture* directions = GeoRGBXTexture::Create();
    directions->Resize(size[0], size[1]);
    // The four bytes of the fill value are equal, so channel and byte order make no difference.
    std::fill(directions->GetTexels(), directions->GetTexels() + texels, kFlatDirectionality);
    std::vector<uint8_t> rgb;
    MemoryGeoStream rgbStream(rgb);
    directions->Save(rgbStream);
    // The texture comes from Create and is given back here, once Save has put its contents into
    // rgb.
    directions->Release();
    // The chart map covers the albedo render, twice the output's size.
    std::vector<uint8_t> ecm;
    MemoryGeoStream ecmStream(ecm);
    WriteValue(ecmStream, int32_t(size[0] * 2));
    WriteValue(ecmStream, int32_t(size[1] * 2));
    for (int32_t y = 0; y < size[1] * 2; ++y)
    {
        // Halving both coordinates makes each output texel cover a 2 by 2 block. With a 4 by 2
        // output the map is 8 by 4, and its pixel x = 5, y = 3 reads texel 1 * 4 + 2 = 6.
        for (int32_t x = 0; x < size[0] * 2; ++x)
            WriteValue(ecmStream, chartOfTexel[static_cast<size_t>(y / 2) * size[0] + x / 2]);
    }
    // The chain stops at the first failure, and files written before it stay on disk.
    return WriteRecord(&WriteInputWorkspace, workspace, folder, hash, "iws.neo", error) && WriteFile(folder, hash, "vis", visibility, error) &&
           WriteRecord(&WriteClusterAlbedoWorkspaceMaterialData, albedo, folder, hash, "caw", error) &&
           WriteRecord(&WriteRadSystemCore, static_cast<const RadSystemCoreSource&>(core), folder, hash, "rsc.neo", error) &&
           WriteFile(folder, hash, "rgb", rgb, error) && WriteFile(folder, hash, "ecm", ecm, error);
}

// Builds the probe core and a separate position list, both in the JSON's probe order. "systems"
// may be empty, but then no transfer entry can pass its index check.
bool WriteProbeSet(const JsonValue& set, const std::string& folder, std::string& error)
{
    RadProbeSetCoreSource core;
    Hash128 hash;
    if (!set.IsObject() || !ReadId(set, "hash", hash) || !ReadId(set, "guid", core.guid) || !set.HasMember("systems") ||
        !set["systems"].IsArray() || !set.HasMember("probes") || !set["probes"].IsArray() || set["probes"].Size() == 0)
    {
        error = "a GI probe set needs \"hash\", \"guid\", \"systems\" and its \"probes\"";
        return false;
    }
    for (unsigned i = 0; i < set["systems"].Size(); ++i)
    {
        GeoGuid guid;
        uint8_t bytes[16];
        if (!ReadHex(set["systems"][i], bytes))
        {
            error = "GI probe-set system " + std::to_string(i) + ": not 32 hex digits";
            return false;
        }
        std::memcpy(&guid, bytes, sizeof(bytes));
        // The order matters: transfer entries refer to a system by its index in this list.
        core.systems.push_back(guid);
    }
    const JsonValue& probes = set["probes"];
    core.probeCount = probes.Size();
    std::vector<uint8_t> positions;
    MemoryGeoStream positionStream(positions);
    // The position data starts with the probe count, followed by one Float4 per probe with w set
    // to 1.
    WriteValue(positionStream, uint32_t(core.probeCount));
    for (unsigned i = 0; i < probes.Size(); ++i)
    {
        Float3 position;
        if (!probes[i].IsObject() || !ReadFloat3(probes[i], "position", position) || !probes[i].HasMember("transfer") ||
            !probes[i]["transfer"].IsArray())
        {
            error = "GI probe " + std::to_string(i) + ": needs \"position\" and \"transfer\"";
            return false;
        }
        WriteValue(positionStream, Float4{position.x, position.y, position.z, 1.0f});
        std::vector<ProbeTransferEntry> entries;
        const JsonValue& transfer = probes[i]["transfer"];
        for (unsigned j = 0; j < transfer.Size(); ++j)
        {
            const JsonValue& entry = transfer[j];
            ProbeTransferEntry record;
            uint32_t system = 0;
            // Whatever follows the system and cluster is a coefficient: [0, 7, 0.5, 0.1] has 4
            // elements, so 2 coefficients. A non-array or an entry of two or fewer elements gives
            // 0 and is refused.
            const unsigned shCount = entry.IsArray() && entry.Size() > 2 ? entry.Size() - 2 : 0;
            // The count is tested first so that entry[0] and entry[1] are read only when they
            // exist, and so that the loop below stays within kShCoefficientCount.
            bool ok = shCount > 0 && shCount <= kShCoefficientCount && ReadIndex(entry[0], static_cast<uint32_t>(core.systems.size()), system) &&
                      entry[1].IsUint();
            for (unsigned k = 0; ok && k < shCount; ++k)
            {
                ok = entry[k + 2].IsNumber();
                if (ok)
                    record.sh[k] = entry[k + 2].GetFloat();
            }
            if (!ok)
            {
                error = "GI probe " + std::to_string(i) + " transfer " + std::to_string(j) + ": needs [system, cluster, sh...]";
                return false;
            }
            record.system = static_cast<uint16_t>(system);
            // The cluster is checked only for being unsigned, since a probe set knows its systems
            // by guid and not by their cluster counts.
            record.cluster = entry[1].GetUint();
            entries.push_back(record);
        }
        // Added even when empty, so that transfer list i always belongs to probe i.
        core.transfer.push_back(std::move(entries));
    }
    return WriteRecord(&WriteRadProbeSetCore, core, folder, hash, "rpc.neo", error) && WriteFile(folder, hash, "pos", positions, error);
}
} // namespace

bool WriteContentGIData(const JsonValue& json, const std::string& folder, std::string& error)
{
    if (!json.IsObject())
    {
        error = "\"gi\" is an object of \"systems\" and \"probeSets\"";
        return false;
    }
    // Both lists are checked before either is processed, so a malformed "probeSets" is reported
    // before any system file is written. A missing list is allowed and simply adds nothing.
    for (const char* list : {"systems", "probeSets"})
    {
        if (json.HasMember(list) && !json[list].IsArray())
        {
            error = std::string("\"gi\": \"") + list + "\" is a list";
            return false;
        }
    }
    if (json.HasMember("systems"))
    {
        for (unsigned i = 0; i < json["systems"].Size(); ++i)
        {
            if (!WriteSystem(json["systems"][i], folder, error))
                return false;
        }
    }
    if (json.HasMember("probeSets"))
    {
        for (unsigned i = 0; i < json["probeSets"].Size(); ++i)
        {
            if (!WriteProbeSet(json["probeSets"][i], folder, error))
                return false;
        }
    }
    return true;
}
