// Arbitrary bytes as one GI data file, served from a memory file through the engine's stream
// adapter. The first byte picks the reader (bits 0-2, the eight kinds) and quiet (bit 3); the rest
// is the file. No crash, no kit allocation larger than the input, and what a reader accepts is
// used the way the runtime uses it: solved, written out or walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

namespace
{
using namespace GIKitFixtures;

constexpr const char* kFolder = "mem:/gi";
const Hash128 kHash{{0x0123456789abcdefull, 0x1ull}};
// Kit records (an object, a section list) come on top of what the file holds.
constexpr size_t kRecordSlack = 4096;
// Accepted outputs larger than this are not written: their size is the file's claim, not its bytes.
constexpr uint64_t kMostOutputTexels = 1u << 16;

// The order follows the kind numbers that Use and the seeds share, from 0 for "iws.neo" to 7 for
// "pos".
const char* const kExtensions[8] = {"iws.neo", "vis", "caw", "rsc.neo", "rgb", "ecm", "rpc.neo", "pos"};

// Traps on any kit allocation the input cannot account for.
class BoundedAllocator : public IAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char* label) override
    {
        // The limit holds for each request alone, not for the sum of them. Trapping here, instead
        // of returning null, stops the run at the call that asked for too much, with the reader
        // still on the stack.
        if (size > m_Limit)
            __builtin_trap();
        return m_Heap.Allocate(size, alignment, label);
    }
    void Free(void* pointer) override { m_Heap.Free(pointer); }
    // At zero, every non-empty request traps, so a limit has to be set before the kit allocates.
    // The seed run and each fuzz input both do so.
    size_t m_Limit = 0;

private:
    AnsiAllocator m_Heap;
};
BoundedAllocator s_Allocator;

// Stores the input under all eight extensions, so whichever reader the mode byte picks finds its
// file at the path built from kFolder and kHash.
void WriteFile(const uint8_t* data, size_t size)
{
    FileEntryData("mem:/gi").CreateAsDirectory();
    // The first two characters of the file name serve as a subfolder, which is created before the
    // files are opened. The extension passed here does not matter, since the cut ends before it.
    const core::string sub = core::string(kFolder) + "/" + GetGIFileName(kHash, "x").substr(0, 2);
    FileEntryData(sub.c_str()).CreateAsDirectory();
    for (const char* extension : kExtensions)
    {
        const core::string path = core::string(kFolder) + "/" + GetGIFileName(kHash, extension);
        FileAccessor file;
        uint64_t written = 0;
        // With no bytes the write is skipped, but the open still happens, so the reader meets an
        // empty file and not a missing one.
        if (!file.OpenPath(path.c_str(), kFileOpenModeWrite, 0) || (size != 0 && !file.Write(size, data, &written)))
            std::abort();
    }
}

// A system of the fixture's two clusters, lit, solved and written through the core when one is given.
void Solve(const InputWorkspace* workspace, RadSystemCore* core)
{
    // The workspace is borrowed: the caller releases it after this function returns, when the
    // system built on it is gone.
    CpuSystem system(workspace, nullptr, 0);
    LightSet lights;
    lights.directional[GeoGuid{1, 1}] = DirectionalLight{{0, -1, 0, 0}, {1, 1, 1, 1}};
    EnvironmentState environment;
    environment.hasData = true;
    for (Float4& face : environment.faces)
        face = Float4{1, 1, 1, 1};
    std::vector<uint8_t> pixels;
    // The texture takes its size from the core, which may come from the input, so the caller
    // checks the texel count first. Without a core it is a 1 by 1 texture that nothing is pointed
    // at.
    MemoryOutputTexture output(core != nullptr ? core->outputWidth : 1, core != nullptr ? core->outputHeight : 1);
    SolutionSpace space;
    // Without a core the clusters are still solved, but no solution space is set. That is the path
    // for an input workspace read from the file.
    if (core != nullptr)
    {
        space.core = core;
        space.textures[0] = &output;
        system.SetSolutionSpace(&space);
    }
    SolveClusters(system, lights, environment, SolveSettings{});
    WriteSystemOutput(system, SolveSettings{});
}

// Takes ownership of object and frees it in the branch for its kind, so accepted inputs do not
// pile up over a long run. The kind alone decides what the pointer is cast to, so it must match
// the type that was read. size is the whole input, mode byte included.
void Use(int kind, void* object, size_t size)
{
    std::vector<uint8_t> fixture = Bytes(&WriteInputWorkspace, FacingPatchesWorkspace());
    MemoryGeoStream stream(fixture);
    // Kinds 3 and 6 need clusters to work with, and their files hold none, so they get this
    // fixture. It is read for every kind and released at the end, after the branch's systems have
    // gone out of scope.
    InputWorkspace* twoClusters = ReadInputWorkspace(stream, kAllSections);
    switch (kind)
    {
    case 0:
        Solve(static_cast<InputWorkspace*>(object), nullptr);
        ReleaseInputWorkspace(static_cast<InputWorkspace*>(object));
        break;
    case 1:
        ReleaseVisibilityData(static_cast<VisibilityData*>(object));
        break;
    case 2:
    {
        auto* data = static_cast<ClusterAlbedoWorkspaceMaterialData*>(object);
        const uint64_t texels = static_cast<uint64_t>(data->albedoWidth) * static_cast<uint64_t>(data->albedoHeight);
        // The reader refuses sizes whose row pitch does not fit the texture view's int32.
        const int64_t rowPitch = static_cast<int64_t>(data->albedoWidth) * 4;
        // A width of 536870911 gives a pitch of 2147483644, which still fits; 536870912 gives
        // 2147483648 and traps. A negative size also traps here, before the texel count is used to
        // size a buffer.
        if (data->albedoWidth < 0 || data->albedoHeight < 0 || rowPitch > INT32_MAX || texels > UINT32_MAX)
            __builtin_trap();
        // The texture and the albedo buffer are sized by what the file claims, so both claims are
        // capped. A 256 by 256 texture is exactly 65536 texels and still runs; 257 by 256 is only
        // released.
        if (texels <= kMostOutputTexels && data->clusterCount <= kMostOutputTexels)
        {
            // The extra texel keeps the vector non-empty when either dimension is 0, so data()
            // points at real storage.
            std::vector<uint32_t> texture(texels + 1, 0x80808080u);
            std::vector<uint8_t> workspace(CalcDynamicMaterialWorkspaceSize(data) + 16);
            InputWorkspace sized;
            // Only the cluster count is filled in, so that the albedo buffer is sized and created
            // for as many clusters as the material data names.
            sized.clusterCount = data->clusterCount;
            std::vector<uint8_t> buffer(CalcAlbedoBufferSize(&sized) + 16);
            InitialiseAlbedoBufferFromTexture(CreateDynamicMaterialWorkspace(data, workspace.data()), data,
                                              TextureView{texture.data(), data->albedoWidth, data->albedoHeight, static_cast<int32_t>(rowPitch)},
                                              1, CreateAlbedoBuffer(&sized, buffer.data()));
        }
        ReleaseClusterAlbedoWorkspaceMaterialData(data);
        break;
    }
    case 3:
    {
        auto* core = static_cast<RadSystemCore*>(object);
        // A core above the cap is not solved, only released. The product is taken in 64 bits so
        // that two large dimensions do not wrap around in 32 bits and slip under the cap.
        if (static_cast<uint64_t>(core->outputWidth) * static_cast<uint64_t>(core->outputHeight) <= kMostOutputTexels)
            Solve(twoClusters, core);
        ReleaseRadSystemCore(core);
        break;
    }
    case 4:
        static_cast<GeoRGBXTexture*>(object)->Release();
        break;
    case 5:
    {
        auto* ecm = static_cast<GIEcmData*>(object);
        // Each texel counts as four bytes, so a 2 by 1 image needs a size of at least 8. An image
        // without texels has nothing to compare and is just freed.
        if (ecm->texels != nullptr && static_cast<uint64_t>(ecm->width) * static_cast<uint64_t>(ecm->height) * 4 > size)
            __builtin_trap(); // more texels than the file held
        FreeEcmData(ecm);
        break;
    }
    case 6:
    {
        auto* core = static_cast<RadProbeSetCore*>(object);
        CpuSystem system(twoClusters, nullptr, 0);
        std::vector<BaseSystem*> systems{&system};
        // Holds kShFloatsPerProbe floats for each probe the file declares. The probe set works on
        // this storage directly, so it must stay alive through the solve.
        std::vector<float> sh(static_cast<size_t>(core->probeCount) * kShFloatsPerProbe);
        BaseProbeSet probes(core, sh.data());
        EnvironmentState environment;
        SolveProbeSet(probes, systems, environment);
        ReleaseRadProbeSetCore(core);
        break;
    }
    default:
    {
        auto* positions = static_cast<ProbeSetPositions*>(object);
        if (positions->size() * sizeof(Vector4f) > size)
            __builtin_trap();
        TAVIX_DELETE(positions, MemoryLabel::GI);
        break;
    }
    }
    ReleaseInputWorkspace(twoClusters);
}

// T is deduced from the reader, while Use sees only a void pointer and the kind. Nothing checks
// that the two agree, so each reader must be passed with the kind whose branch casts to its type.
template <class T>
void ReadAndUse(bool (*read)(T**, const core::string&, const Hash128&, int, bool), int kind, bool quiet, size_t size)
{
    T* object = nullptr;
    const bool ok = read(&object, kFolder, kHash, -1, quiet);
    // Success without an object is let through and simply leaves nothing to use.
    if (object != nullptr && !ok)
        __builtin_trap(); // a failure that still hands out an object
    if (object != nullptr)
        Use(kind, object, size);
}

// Builds one small well-formed file per kind, mostly with the kit's own writers, so that fuzzing
// starts from inputs the readers can get into.
void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        int kind;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> vis;
    MemoryGeoStream visStream(vis);
    WriteVisibilityData(visStream, {255, 128});
    std::vector<uint8_t> ecm;
    MemoryGeoStream ecmStream(ecm);
    // These values are written one by one, as is the position list below, so a change to either
    // file layout has to be repeated here.
    WriteValue<int32_t>(ecmStream, 2);
    WriteValue<int32_t>(ecmStream, 1);
    WriteValue<uint32_t>(ecmStream, 0);
    WriteValue<uint32_t>(ecmStream, 1);
    std::vector<uint8_t> pos;
    MemoryGeoStream posStream(pos);
    WriteValue<uint32_t>(posStream, 1);
    WriteValue(posStream, Vector4f(1, 2, 3, 1));
    GeoRGBXTexture* texture = GeoRGBXTexture::Create();
    texture->Resize(2, 2);
    std::vector<uint8_t> rgb;
    MemoryGeoStream rgbStream(rgb);
    texture->Save(rgbStream);
    texture->Release();
    const Seed seeds[] = {
        {"iws", 0, Bytes(&WriteInputWorkspace, FacingPatchesWorkspace())},
        {"vis", 1, vis},
        {"caw", 2, Bytes(&WriteClusterAlbedoWorkspaceMaterialData, FacingPatchesAlbedo())},
        {"rsc", 3, Bytes(&WriteRadSystemCore, FacingPatchesCore())},
        {"rgb", 4, rgb},
        {"ecm", 5, ecm},
        {"rpc", 6, Bytes(&WriteRadProbeSetCore, ProbeBetweenPatches())},
        {"pos", 7, pos},
    };
    // The kind becomes the first byte, which the target masks with 7 to choose the reader. The
    // "ecm" seed starts with 5, and since no kind reaches 8, every seed runs with quiet off.
    for (const Seed& seed : seeds)
        WriteFuzzSeedWithMode(folder, seed.name, static_cast<unsigned char>(seed.kind), seed.bytes.data(), seed.bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    GetFileSystem()->AcquireMemoryFileSystem();
    SetAllocator(&s_Allocator);
    if (const char* folder = FuzzSeedFolder())
    {
        // There is no input to measure against in a seed run, so the limit is lifted first; at its
        // initial zero the first kit allocation would trap.
        s_Allocator.m_Limit = SIZE_MAX;
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A first byte of 0x0B gives kind 3 with quiet on. Bits 4 to 7 are ignored.
    const int kind = data[0] & 7;
    const bool quiet = (data[0] & 8) != 0;
    WriteFile(data + 1, size - 1);
    // The fixture the readers' results are used with comes from the same allocator.
    s_Allocator.m_Limit = size + kRecordSlack;
    // The mask leaves 0 to 7, so the default branch is reached by kind 7 alone.
    switch (kind)
    {
    case 0: ReadAndUse(&ReadGIInputWorkspace, kind, quiet, size); break;
    case 1: ReadAndUse(&ReadGIVisibilityData, kind, quiet, size); break;
    case 2: ReadAndUse(&ReadGIClusterAlbedoData, kind, quiet, size); break;
    case 3: ReadAndUse(&ReadGISystemCore, kind, quiet, size); break;
    case 4: ReadAndUse(&ReadGIRGBXTexture, kind, quiet, size); break;
    case 5: ReadAndUse(&ReadGIEcmData, kind, quiet, size); break;
    case 6: ReadAndUse(&ReadGIProbeSetCore, kind, quiet, size); break;
    default: ReadAndUse(&ReadGIProbeSetPositions, kind, quiet, size); break;
    }
    return 0;
}
