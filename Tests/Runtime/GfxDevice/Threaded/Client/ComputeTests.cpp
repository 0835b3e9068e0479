/*
 * Sends compute work through the threaded client and compares what a recording back-end received.
 * Calls go in with the client's own programs, buffers and ids, Sync lets the worker catch up, and
 * the recorded call texts must then name the back-end's objects. Tests that take a parameter
 * repeat this with the client calling the back-end directly. The last test has no back-end and
 * reads the command stream itself to check its layout.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's compute programs, buffers, constant buffers and bindings.

TEST_F(ClientOverRecording, ComputeCopiesAndProceduralDrawsReachTheBackEndWithCellsTranslated)
{
    Start(true);
    std::vector<uint8_t> code(9000);
    // The last byte is the only one that is not zero, so finding 42 in the recorded call shows
    // that the code arrived to its end.
    code.back() = 42;
    ComputeProgram* program = m_Client->CreateComputeProgram(code.data(), code.size());
    ASSERT_NE(program, nullptr);
    m_Client->DispatchComputeProgram(program, 4, 2, 1);
    // Compute data always streams, whatever its size.
    std::vector<uint8_t> values(6000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<uint8_t>(i);
    m_Client->SetComputeBufferData(5, values.data(), values.size());
    std::vector<uint8_t> readBack(values.size());
    // Called without a Sync before it: the call itself must return only once the array is filled,
    // because the next line compares it.
    m_Client->GetComputeBufferData(5, readBack.data(), readBack.size());
    EXPECT_TRUE(readBack == values) << "the read-back waited for the worker";
    const SparseTextureInfo tiles = m_Client->CreateSparseTexture(11, 256, 256, 4, 1, 0);
    EXPECT_EQ(tiles.tileWidth, 32);
    EXPECT_EQ(tiles.tileHeight, 16);
    m_Client->CopyTextureElement(3, 1, 0, 0, 4, 2, 0, 0);
    GfxBuffer* indices = m_Client->CreateIndexBuffer();
    m_Client->DrawIndexedNullGeometry(kPrimitiveTriangles, indices, 6, 2, 3);
    // The call takes the pointer by reference and clears it at once, although the worker may not
    // have run the dispatch queued earlier. The queued commands therefore cannot depend on the
    // caller's variable.
    m_Client->DestroyComputeProgram(program);
    EXPECT_EQ(program, nullptr);
    Sync();
    EXPECT_EQ(Count("CreateComputeProgram 9000 42"), 1u);
    EXPECT_EQ(Count("DispatchComputeProgram 1 4 2 1"), 1u) << "the cell became the back-end's program";
    EXPECT_EQ(Count("SetComputeBufferData 5 6000"), 1u);
    EXPECT_EQ(Count("CreateSparseTexture 11 256"), 1u);
    EXPECT_EQ(Count("CopyTextureElement 3 1 4"), 1u);
    EXPECT_EQ(Count("DrawIndexedNullGeometry " + std::to_string(kPrimitiveTriangles) + " 6 2 3"), 1u);
    // The proxy is still needed here to find the real buffer, so it is deleted only after this
    // check.
    EXPECT_EQ(m_BackEnd->lastIndexBuffer, RealBufferOf(indices));
    EXPECT_EQ(Count("DestroyComputeProgram 1"), 1u);
    m_Client->DeleteBuffer(indices);
    Sync();
}

// The back-end numbers its constant buffers 100, 101 and 102. The caller sees other ids, and each
// call must be translated before it reaches the back-end.
TEST_P(ClientOverRecordingBothModes, ConstantBuffersHoldTheBackEndsIdsBehindTheClientsOwn)
{
    Start(GetParam());
    const int sizes[3] = {16, 32, 48};
    ComputeBufferID ids[3] = {};
    m_Client->CreateComputeConstantBuffers(3, sizes, ids);
    for (ComputeBufferID id : ids)
        EXPECT_NE(id, 0u);
    // Bytes 0-15 go to buffer 0, 16-47 to buffer 1 (not dirty), 48-95 to buffer 2 (dirty, unbound).
    std::vector<uint8_t> data(96);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    const int32_t bindIndices[3] = {0, 1, -1};
    const uint32_t offsets[3] = {0, 16, 48};
    const uint32_t updateSizes[3] = {16, 32, 48};
    // Bits 0 and 2 of the mask mark those buffers as dirty. Buffer 0 is dirty and bound to slot 0,
    // so its 16 bytes upload; buffer 1 is bound but clean; buffer 2 is dirty but has index -1 and
    // no slot to upload for.
    m_Client->UpdateComputeConstantBuffers(3, ids, 0b101, bindIndices, updateSizes, offsets, data.data());
    m_Client->UpdateComputeConstantBuffers(0, ids, 0, bindIndices, updateSizes, offsets, data.data());
    // The ids are cleared when the call returns, ahead of the Sync, so a caller cannot use them
    // again while the destruction is still queued.
    m_Client->DestroyComputeConstantBuffers(3, ids);
    for (ComputeBufferID id : ids)
        EXPECT_EQ(id, 0u) << "the caller's ids are cleared";
    Sync();

    EXPECT_EQ(Count("CreateComputeConstantBuffer 100 16"), 1u);
    EXPECT_EQ(Count("CreateComputeConstantBuffer 102 48"), 1u);
    // The recorded numbers are the id, the bind index and the dirty flag.
    EXPECT_EQ(Count("UpdateComputeConstantBuffer 100 0 1"), 1u) << "the back-end's id, not the client's";
    EXPECT_EQ(Count("UpdateComputeConstantBuffer 101 1 0"), 1u);
    EXPECT_EQ(Count("UpdateComputeConstantBuffer 102 -1 1"), 1u);
    ASSERT_EQ(m_BackEnd->constantBufferBytes.size(), 1u) << "only the dirty, bound buffer uploads; a count of 0 does nothing";
    EXPECT_EQ(m_BackEnd->constantBufferBytes[0], std::vector<uint8_t>(data.begin(), data.begin() + 16));
    for (const char* destroyed : {"DestroyComputeConstantBuffer 100", "DestroyComputeConstantBuffer 101", "DestroyComputeConstantBuffer 102"})
        EXPECT_EQ(Count(destroyed), 1u) << destroyed;
}

TEST_P(ClientOverRecordingBothModes, TooManyConstantBuffersInOneCallAreRefused)
{
    Start(GetParam());
    // One more than the limit of 16. The call is refused as a whole: no buffer is made for the
    // first sixteen either, and the ids stay 0.
    std::vector<int> sizes(17, 16);
    std::vector<ComputeBufferID> ids(17, 0);
    LogCapture log;
    m_Client->CreateComputeConstantBuffers(17, sizes.data(), ids.data());
    Sync();
    EXPECT_EQ(log.CountContaining("at most 16 are passed in one call"), 1u);
    EXPECT_EQ(Count("CreateComputeConstantBuffer 100 16"), 0u);
    EXPECT_EQ(ids[0], 0u);
}

TEST_P(ClientOverRecordingBothModes, BindingsSkinningAndArrayUploadsArriveWithRealObjects)
{
    Start(GetParam());
    const ComputeTextureBinding textures[2] = {{7, 2, 4}, {8, 3, 1}};
    const ComputeBufferBinding buffers[1] = {{5, 6, MakeCounterBinding(1, 12)}};
    // The first write carries a flag bit beside its index 3 and has no counter, which the back-end
    // records as -1. The second has a plain index and a counter in buffer 2 at offset 0.
    const ComputeRandomWriteBinding writes[2] = {{kComputeImageTarget | 3, 9, kNoCounterBinding}, {4, 11, MakeCounterBinding(2, 0)}};
    ComputeResourceBindings bindings;
    bindings.textures = textures;
    bindings.textureCount = 2;
    bindings.buffers = buffers;
    bindings.bufferCount = 1;
    bindings.randomWrites = writes;
    bindings.randomWriteCount = 2;
    m_Client->UpdateComputeResources(bindings);

    GfxBuffer* source = m_Client->CreateVertexBuffer();
    GfxBuffer* bones = m_Client->CreateVertexBuffer();
    GfxBuffer* destination = m_Client->CreateVertexBuffer();
    GPUSkinPoseBuffer* pose = m_Client->CreateGPUSkinPoseBuffer();
    GPUSkinningInfo skin;
    skin.sourceBuffer = source;
    skin.sourceStride = 40;
    skin.boneBuffer = bones;
    skin.destinationBuffer = destination;
    skin.vertexCount = 24;
    skin.bonesPerVertex = 4;
    skin.channelMask = kGPUSkinPosition | kGPUSkinNormal;
    skin.lastInBatch = false;
    // The three buffers and the pose are proxies whose real objects may not exist yet when this is
    // queued. They have to be resolved when the worker runs the command, not here.
    m_Client->SkinOnGPU(skin, pose);

    std::vector<uint8_t> layers(3 * 64);
    // Since 7 is odd, the 192 values are all different, so swapped or shifted layers would show in
    // the comparison.
    for (size_t i = 0; i < layers.size(); ++i)
        layers[i] = static_cast<uint8_t>(i * 7);
    m_Client->UploadTexture2DArray(21, layers.data(), 64, 4, 4, 3, 5, 1, 0, 0);
    // The back-end keeps the bytes of one upload at a time, so the first must be compared before
    // the second is sent.
    Sync();
    EXPECT_TRUE(m_BackEnd->uploadedTexture == layers);
    // Two cubes of six faces with 16 bytes each, 192 bytes in all.
    std::vector<uint8_t> cubes(2 * 6 * 16, 0x3C);
    m_Client->UploadTextureCubeArray(22, cubes.data(), 16, 2, 2, 5, 1, 0, 0);
    Sync();
    EXPECT_TRUE(m_BackEnd->uploadedTexture == cubes);

    EXPECT_EQ(Count("BindComputeTexture 7 2 4"), 1u);
    EXPECT_EQ(Count("BindComputeTexture 8 3 1"), 1u);
    EXPECT_EQ(Count("BindComputeBuffer 5 6 " + std::to_string(MakeCounterBinding(1, 12))), 1u);
    EXPECT_EQ(Count("BindRandomWrite " + std::to_string(kComputeImageTarget | 3) + " 9 -1"), 1u);
    EXPECT_EQ(Count("BindRandomWrite 4 11 " + std::to_string(MakeCounterBinding(2, 0))), 1u);
    // In order: source stride, vertex count, bones per vertex, channel mask (position and normal
    // make 3) and the flag for the last in the batch.
    EXPECT_EQ(Count("SkinOnGPU 40 24 4 3 0"), 1u);
    EXPECT_EQ(m_BackEnd->skinBuffers, (std::vector<GfxBuffer*>{RealBufferOf(source), RealBufferOf(bones), RealBufferOf(destination)}));
    EXPECT_EQ(m_BackEnd->skinPose, &m_BackEnd->poseBuffer) << "the pose proxy became the back-end's pose buffer";
    EXPECT_EQ(Count("UploadTexture2DArray 21 64 4 4 3 5"), 1u);
    EXPECT_EQ(Count("UploadTextureCubeArray 22 16 2 2 5"), 1u);

    m_Client->DeleteGPUSkinPoseBuffer(pose);
    for (GfxBuffer* buffer : {source, bones, destination})
        m_Client->DeleteBuffer(buffer);
    Sync();
}

TEST(GfxDeviceClientStream, ComputeBindingsAreWrittenFieldByFieldWithoutAlignmentSkips)
{
    // id, texture count, one texture (12), sampler count, buffer count, one buffer (8 + 8 at 4-byte
    // alignment), random-write count, one random write (16 + 8): 72 bytes from either 4-byte position.
    const ComputeTextureBinding texture{7, 2, 4};
    const ComputeBufferBinding buffer{5, 6, MakeCounterBinding(1, 12)};
    const ComputeRandomWriteBinding write{4, 11, MakeCounterBinding(2, 0)};
    ComputeResourceBindings bindings;
    bindings.textures = &texture;
    bindings.textureCount = 1;
    bindings.buffers = &buffer;
    bindings.bufferCount = 1;
    bindings.randomWrites = &write;
    bindings.randomWriteCount = 1;
    for (uint32_t startModulo : {0u, 4u})
    {
        StreamOnlyClient s;
        // Each barrier moves the offset by the 4 bytes of its id, so the loop reaches either
        // position within an 8-byte step.
        while (s.Offset() % 8 != startModulo)
            s.client->BlendBarrier(); // the id alone
        s.client->UpdateComputeResources(bindings);
        const uint32_t before = s.Offset() - 72;
        // The command began exactly 72 bytes before the end: 4 + 4 + 12 + 4 + 4 + 16 + 4 + 24.
        // With padding to 8 bytes the length would depend on the start, and this would fail for
        // one of the two positions.
        EXPECT_EQ(before % 8, startModulo);
        s.client->Writer().Publish();
        uint32_t id = s.reader.Id();
        // Passes over the barriers that were written only to move the offset.
        while (id == kGfxCmdBlendBarrier)
            id = s.reader.Id();
        ASSERT_EQ(id, kGfxCmdUpdateComputeResources);
        CmdUpdateComputeResources c;
        s.reader.Read<kGfxCmdUpdateComputeResources>(c);
        ASSERT_EQ(c.bindings.bufferCount, 1);
        // The counter binding is the 8-byte field, so a reader that skipped bytes to align it
        // would return a wrong value here.
        EXPECT_EQ(c.bindings.buffers[0].counterBinding, buffer.counterBinding);
        ASSERT_EQ(c.bindings.randomWriteCount, 1);
        EXPECT_EQ(c.bindings.randomWrites[0].id, 11u);
        EXPECT_EQ(c.bindings.randomWrites[0].counterBinding, write.counterBinding);
    }
}
