// The geometry job as the device runs it: records laid out after the job set's header, the shared
// quad indices, and a storage whose owner let go before the job ran.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Particles/ParticleDrawRanges.h"
#include "Runtime/Particles/ParticleGeometryJobs.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleVertexLayout.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// A header, `count` jobs and their records in one block, as the preparation builds it.
struct JobSet
{
    // One block holds the header, then count jobs, then count records, and the objects are
    // constructed in place. The order matters: the jobs are found from the header and the records
    // from the end of the jobs.
    explicit JobSet(int count)
        : bytes(sizeof(DynamicVBOGeometryJobsHeader) + (sizeof(DynamicVBOGeometryJob) + sizeof(ParticleRenderJobData)) * size_t(count))
    {
        header = new (bytes.data()) DynamicVBOGeometryJobsHeader{};
        jobs = header->GetJobs();
        records = reinterpret_cast<ParticleRenderJobData*>(jobs + count);
        // The jobs find their records through the header, so this must be set before a job runs.
        header->userData = records;
        for (int i = 0; i < count; ++i)
            new (&records[i]) ParticleRenderJobData();
    }
    // The pointers below lead into this block, so it must not be resized and the set must not be
    // copied.
    std::vector<uint8_t> bytes;
    DynamicVBOGeometryJobsHeader* header;
    DynamicVBOGeometryJob* jobs;
    ParticleRenderJobData* records;
};
} // namespace

// Fills the largest shared range, 6 * 16384 = 98304 indices. One extra element with a known value
// shows a write past the end.
TEST(ParticleGeometryJobsTests, TheIndexJobWritesTwoTrianglesPerQuadUpToTheLastSixteenBitIndex)
{
    JobSet set(1);
    const uint32_t indexCount = kIndicesPerParticleQuad * kMaxParticlesPerDrawRange;
    std::vector<uint16_t> indices(indexCount + 1, 0xBEEF);
    // Without a vertex pointer the job has only indices to write.
    set.jobs[0] = DynamicVBOGeometryJob{nullptr, indices.data(), 0, indexCount, 1, 0};
    ParticleGeometryJob(&set.jobs[0]);
    const uint16_t firstTwoQuads[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(indices[static_cast<size_t>(i)], firstTwoQuads[i]) << i;
    EXPECT_EQ(indices[indexCount - 6], 65532u) << "the last quad starts at vertex 65532";
    EXPECT_EQ(indices[indexCount - 1], 65535u);
    EXPECT_EQ(indices[indexCount], 0xBEEF) << "nothing past the job's indices";
}

// Creation gives one reference and Retain a second. The owner's release returns false because one
// is left, and the job has to drop that one itself.
TEST(ParticleGeometryJobsTests, AJobKeepsItsStorageAliveAfterTheOwnerLetGo)
{
    ParticleStorage* storage = CreateParticleStorage();
    AddTestParticles(*storage, {{Vector3f(1, 2, 3)}, {Vector3f(-1, 0, 0)}});
    JobSet set(2);
    ParticleRenderJobData& record = set.records[1];
    Matrix4x4f identity;
    identity.SetIdentity();
    SetupParticleRenderMatrices(record, identity, identity, identity);
    record.sizeLimits.orthographicMax = -1.0f;
    record.settings.renderAlignment = 1;
    record.settings.vertexStreams = kParticleStreamsDefault;
    storage->Retain();
    record.storage = storage;
    // The system goes between scheduling and the job: only the job's reference is left.
    EXPECT_FALSE(ReleaseParticleStorage(storage));
    ASSERT_EQ(storage->ReferenceCount(), 1);

    const uint32_t stride = BuildParticleVertexLayout(kParticleStreamsDefault, false, true, nullptr).stride;
    // Room for 16 vertices, as many as the job is given; two particles fill eight of them.
    std::vector<uint8_t> vertices(4u * 4u * stride);
    set.jobs[1] = DynamicVBOGeometryJob{vertices.data(), nullptr, 16, 0, stride, 1};
    ParticleGeometryJob(&set.jobs[1]);
    EXPECT_EQ(record.storage, nullptr) << "the job dropped the last reference";
    Vector3f corner;
    // Vertex 1 belongs to the particle at (1, 2, 3). Its corner lies half a unit to the right and
    // up, giving (1.5, 2.5, 3). The bytes are copied out because the buffer is untyped.
    std::memcpy(&corner, vertices.data() + 1 * stride, sizeof(corner));
    EXPECT_FLOAT_EQ(corner.x, 1.5f);
    EXPECT_FLOAT_EQ(corner.y, 2.5f);
    EXPECT_FLOAT_EQ(corner.z, 3.0f);
}
