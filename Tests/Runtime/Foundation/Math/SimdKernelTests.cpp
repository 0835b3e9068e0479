/*
 * Runs matrix, vertex-transform, sprite and skinning kernels over seeded random data and compares
 * the results with references. KernelPath bundles one implementation's functions and tables, and
 * the parameterised SimdKernels tests run once for each row of kPaths, so a table index must
 * select the same kernel in both rows. Vertex data is handled as raw byte streams: WriteFloats
 * builds them, ReadVector3 and ReadFloat take results apart, transformed channels are compared
 * within a tolerance and copied bytes exactly. Where an output buffer has a spare tail, it is
 * filled with kSentinel and passed to Untouched afterwards. The SimdKernelPaths tests work without
 * the fixture: they compare the two implementations directly, or check lane order and kernel
 * lookup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Simd/MatrixKernels.h"
#include "Runtime/Foundation/Math/Simd/MatrixKernelsImpl.h"
#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"
#include "Runtime/Foundation/Math/Simd/SkinningKernelsImpl.h"
#include "Runtime/Foundation/Math/Simd/VertexTransformKernels.h"
#include "Runtime/Foundation/Math/Simd/VertexTransformKernelsImpl.h"
#include "Tests/Runtime/Foundation/Math/MathTestHelpers.h"

// Every kernel is run on two paths: the engine's (SSE2 on x86-64) and the portable scalar policy
// instantiated here, and both are checked against plain reference formulas.

namespace
{
// Fill value of output buffers before a kernel runs. Untouched reports any other value found
// beyond the expected records as a stray write.
constexpr uint8_t kSentinel = 0xCD;

// One implementation of all the kernels under test. The tables are held by pointer, so a test
// dereferences before indexing, as in (*Path().strided)[entry], and the arrays must outlive the
// tests.
struct KernelPath
{
    // Becomes the suffix of the generated test names, so it must be unique within kPaths and made
    // of letters, digits or underscores.
    const char* name;
    void (*copy)(const Matrix4x4f*, Matrix4x4f*);
    void (*transpose)(const Matrix4x4f*, Matrix4x4f*);
    void (*multiply)(const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*);
    void (*multiplyArrayWithBase)(const Matrix4x4f*, const Matrix4x4f*, const Matrix4x4f*, Matrix4x4f*, size_t);
    const std::array<StridedVertexTransformKernel, kStridedVertexTransformKernelCount>* strided;
    const std::array<SpriteVertexTransformKernel, kSpriteVertexTransformKernelCount>* sprite;
    const std::array<SkinningKernel, kSkinningKernelCount>* skinning;
};

// The initialisers are positional: a new row has to list its functions and tables in the order of
// the fields of KernelPath.
const KernelPath kPaths[] = {
    {"engine", &CopyMatrix4x4, &MatrixTranspose4x4, &MatrixMultiply4x4, &MultiplyMatrixArrayWithBase4x4,
     &StridedVertexTransformKernels, &TransformKernelsNeon, &SkinningKernelsNeon},
    {"scalar", &MatrixKernels::Copy<Float4Scalar>, &MatrixKernels::Transpose<Float4Scalar>, &MatrixKernels::Multiply<Float4Scalar>,
     &MatrixKernels::MultiplyArrayWithBase<Float4Scalar>, &VertexKernels::kStridedTable<Float4Scalar>,
     &VertexKernels::kSpriteTable<Float4Scalar>, &SkinningKernels::kSkinningTable<Float4Scalar>},
};

// Packs the values without gaps, four bytes each; the caller provides the room, so ten values need
// 40 bytes. memcpy is used because p may have any alignment and points at bytes, not floats.
void WriteFloats(uint8_t* p, std::initializer_list<float> values)
{
    for (float v : values)
    {
        std::memcpy(p, &v, sizeof(v));
        p += sizeof(v);
    }
}

// Reads 12 bytes through memcpy, so channels at any byte offset of a record can be loaded without
// an alignment requirement.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// Products of values within ±10 summed four at a time: a few ulps of the largest term.
constexpr float kTolerance = 1e-4f;

::testing::AssertionResult BytesEqual(const uint8_t* a, const uint8_t* b, size_t count)
{
    // Stops at the first difference and reports its index; the casts to int make the bytes print
    // as numbers instead of characters. A count of 0 succeeds, which the strided test relies on
    // for entries that copy no words.
    for (size_t i = 0; i < count; ++i)
    {
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "byte " << i << ": " << int(a[i]) << " vs " << int(b[i]);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Untouched(const std::vector<uint8_t>& buffer, size_t from)
{
    // The caller passes the total size of the expected records as from, so the scan covers just
    // the tail behind them.
    for (size_t i = from; i < buffer.size(); ++i)
    {
        if (buffer[i] != kSentinel)
            return ::testing::AssertionFailure() << "byte " << i << " was written";
    }
    return ::testing::AssertionSuccess();
}

// Value-parameterised fixture; Path() returns the row of kPaths that the current test instance
// runs on.
class SimdKernels : public ::testing::TestWithParam<KernelPath>
{
protected:
    const KernelPath& Path() const { return GetParam(); }
};
} // namespace

// The lambda turns the row's name into the suffix, so a failure reads like
// Paths/SimdKernels.SpriteKernels/scalar and shows at once which path broke.
INSTANTIATE_TEST_SUITE_P(Paths, SimdKernels, ::testing::ValuesIn(kPaths), [](const auto& info) { return std::string(info.param.name); });

TEST_P(SimdKernels, MatrixCopyTransposeAndProduct)
{
    MathRandom random(41);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f a = random.Matrix();
        const Matrix4x4f b = random.Matrix();

        Matrix4x4f copy;
        Path().copy(&a, &copy);
        // Zero tolerance: a copy does no arithmetic, so nothing may be rounded.
        EXPECT_TRUE(MatricesNear(copy, a, 0.0f));

        Matrix4x4f transposed;
        Path().transpose(&a, &transposed);
        // With source and destination the same, an element written before its mirror element has
        // been read would be lost. The kernel has to load what it needs before it stores.
        Matrix4x4f inPlace = a;
        Path().transpose(&inPlace, &inPlace);
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(transposed.Get(row, column), a.Get(column, row));
        }
        EXPECT_TRUE(MatricesNear(inPlace, transposed, 0.0f));

        Matrix4x4f product;
        Path().multiply(&a, &b, &product);
        // The reference may sum its terms in another order than the kernel, so this comparison
        // needs a tolerance, unlike the aliasing checks below, which compare a path with itself.
        EXPECT_TRUE(MatricesNear(product, ReferenceProduct(a, b), kTolerance));

        // out aliasing either input gives the same result as a separate output.
        Matrix4x4f lhs = a, rhs = b;
        Path().multiply(&lhs, &b, &lhs);
        Path().multiply(&a, &rhs, &rhs);
        EXPECT_TRUE(MatricesNear(lhs, product, 0.0f));
        EXPECT_TRUE(MatricesNear(rhs, product, 0.0f));
        // The hardest aliasing case: both inputs and the output are one matrix, so storing any row
        // or column early would corrupt both operands.
        Matrix4x4f square = a;
        Path().multiply(&square, &square, &square);
        EXPECT_TRUE(MatricesNear(square, ReferenceProduct(a, a), kTolerance));
    }
}

TEST_P(SimdKernels, MatrixArrayWithBase)
{
    MathRandom random(43);
    // An odd count, so a kernel that handled matrices in pairs would have one left over to deal
    // with.
    constexpr size_t kCount = 9;
    const Matrix4x4f base = random.Matrix(2.0f);
    std::vector<Matrix4x4f> a(kCount), b(kCount), out(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        a[i] = random.Matrix(2.0f);
        b[i] = random.Matrix(2.0f);
    }
    Path().multiplyArrayWithBase(&base, a.data(), b.data(), out.data(), kCount);
    // The expected order is (base * a[i]) * b[i]. Two chained products round twice and have larger
    // terms, hence 1e-3 here instead of kTolerance.
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_TRUE(MatricesNear(out[i], ReferenceProduct(ReferenceProduct(base, a[i]), b[i]), 1e-3f)) << i;

    // In place, as the skinning code calls it.
    std::vector<Matrix4x4f> inPlace = a;
    // Only a is overwritten; base and b stay separate. Each a[i] must be consumed before out[i] is
    // stored, and no later element may depend on an a that was already replaced.
    Path().multiplyArrayWithBase(&base, inPlace.data(), b.data(), inPlace.data(), kCount);
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_TRUE(MatricesNear(inPlace[i], out[i], 0.0f)) << i;
}

// Vertex stream of 64-byte vertices: position 0, normal 12, bytes to copy 24-43, tangent 44-59.
TEST_P(SimdKernels, StridedKernelsMatchReferenceForEveryEntry)
{
    // The copied range is 44 - 24 = 20 bytes, five words, which is the largest number of words an
    // entry can ask for. Bytes 60-63 belong to no channel and are only stepped over by the stride.
    constexpr size_t kStride = 64, kCopyOffset = 24, kTangentOffset = 44;
    constexpr int kVertexCount = 7;
    MathRandom random(47);
    std::vector<uint8_t> input(kStride * kVertexCount);
    for (int v = 0; v < kVertexCount; ++v)
    {
        uint8_t* vertex = input.data() + kStride * v;
        const Vector3f p = random.Vector(), n = random.Vector(1.0f), t = random.Vector(1.0f);
        WriteFloats(vertex, {p.x, p.y, p.z, n.x, n.y, n.z});
        for (size_t i = kCopyOffset; i < kTangentOffset; ++i)
            vertex[i] = uint8_t(random.Index(256));
        // The tangent's w alternates between -1 and 1, so a kernel that wrote a constant sign
        // would fail on every other vertex.
        WriteFloats(vertex + kTangentOffset, {t.x, t.y, t.z, v % 2 ? 1.0f : -1.0f});
    }
    const Matrix4x4f m = random.Matrix();

    for (int entry = 0; entry < kStridedVertexTransformKernelCount; ++entry)
    {
        // The table is ordered by channel group, then by copied words: group 0 writes positions, 1
        // adds normals, 2 adds tangents as well. Entry 15 is group 2 with 3 words, so its record
        // is 12 + 12 + 12 + 16 = 52 bytes.
        const int group = entry / 6, words = entry % 6;
        const size_t record = StridedVertexTransformRecordSize(entry);
        // The 32 spare bytes make visible a full four-float store that runs past the last record.
        std::vector<uint8_t> output(record * kVertexCount + 32, kSentinel);
        (*Path().strided)[size_t(entry)](input.data(), input.data() + input.size(), input.data() + kCopyOffset, &m, output.data(), kStride,
                                         input.data() + kTangentOffset);

        for (int v = 0; v < kVertexCount; ++v)
        {
            const uint8_t* in = input.data() + kStride * v;
            const uint8_t* out = output.data() + record * v;
            // Positions go through MultiplyPoint3 and so take the translation; normals and
            // tangents below use MultiplyVector3, which leaves it out.
            EXPECT_TRUE(VectorsNear(ReadVector3(out), m.MultiplyPoint3(ReadVector3(in)), kTolerance)) << entry;
            // offset walks the packed output record, whose layout differs from the input:
            // position, optional normal, copied words, then optional tangent. Each block moves it
            // on by what it has checked.
            size_t offset = 12;
            if (group >= 1)
            {
                EXPECT_TRUE(VectorsNear(ReadVector3(out + 12), m.MultiplyVector3(ReadVector3(in + 12)), kTolerance)) << entry;
                offset = 24;
            }
            EXPECT_TRUE(BytesEqual(out + offset, in + kCopyOffset, size_t(4 * words))) << entry;
            offset += size_t(4 * words);
            if (group == 2)
            {
                EXPECT_TRUE(VectorsNear(ReadVector3(out + offset), m.MultiplyVector3(ReadVector3(in + kTangentOffset)), kTolerance)) << entry;
                // w takes no part in the transform, so it is compared exactly.
                EXPECT_EQ(ReadFloat(out + offset + 12), ReadFloat(in + kTangentOffset + 12)) << entry;
                offset += 16;
            }
            // Ties StridedVertexTransformRecordSize to the layout checked above: if the two
            // disagreed, records after the first would be read from the wrong place.
            EXPECT_EQ(offset, record);
        }
        EXPECT_TRUE(Untouched(output, record * kVertexCount)) << entry;
    }
}

TEST_P(SimdKernels, StridedKernelWithIdentityAndOneVertex)
{
    // 36-byte vertices: position, normal and 12 further bytes copied through copySrc: entry 9.
    uint8_t vertex[36];
    // Entry 9 is 1 * 6 + 3: the normal group with three copied words, 12 + 12 + 12 = 36 bytes. It
    // has no tangent, so the last argument can be null.
    WriteFloats(vertex, {1.5f, -2.0f, 3.0f, 0.0f, 1.0f, 0.0f});
    // Gives the values 168 to 245, all different and within a byte, so a shifted or repeated copy
    // cannot go unnoticed.
    for (int i = 24; i < 36; ++i)
        vertex[i] = uint8_t(i * 7);
    std::vector<uint8_t> output(36 + 16, kSentinel);
    (*Path().strided)[9](vertex, vertex + 36, vertex + 24, &Matrix4x4f::identity, output.data(), 36, nullptr);
    // Multiplying by one and adding zeros is exact for these values, so even the transformed
    // floats can be compared as bytes.
    EXPECT_TRUE(BytesEqual(output.data(), vertex, 36));
    EXPECT_TRUE(Untouched(output, 36));

    // A translation moves positions only; the tangent's w survives.
    uint8_t full[40];
    // Position, normal, then a tangent with w = -1, 40 bytes in all. Entry 12 is 2 * 6 + 0:
    // tangents but no copied words, which is why the copy source may be null.
    WriteFloats(full, {1, 2, 3, 0, 0, 1, 1, 0, 0, -1});
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(10, 20, 30));
    std::vector<uint8_t> out(40 + 8, kSentinel);
    (*Path().strided)[12](full, full + 40, nullptr, &translate, out.data(), 40, full + 24);
    EXPECT_EQ(ReadVector3(out.data()), Vector3f(11, 22, 33));
    // The 28 bytes are the normal (12) and the tangent (16). Had the translation leaked into
    // either direction, they would differ from the input.
    EXPECT_TRUE(BytesEqual(out.data() + 12, full + 12, 28));
    EXPECT_TRUE(Untouched(out, 40));
}

TEST_P(SimdKernels, SpriteKernels)
{
    constexpr int kVertexCount = 5;
    MathRandom random(53);
    // A sprite vertex has 20 bytes: three position floats followed by two floats that are copied
    // through.
    std::vector<uint8_t> input(20 * kVertexCount);
    for (int v = 0; v < kVertexCount; ++v)
    {
        const Vector3f p = random.Vector();
        WriteFloats(input.data() + 20 * v, {p.x, p.y, p.z, random.Range(0, 1), random.Range(0, 1)});
    }
    Matrix4x4f m;
    m.SetTRS(random.Vector(), random.Rotation(), Vector3f(2, 2, 2));
    const ColorRGBA32 color(10, 20, 30, 40);

    // The smallest record is 12 position + 4 colour + 8 copied = 24 bytes. Kind 1 inserts a
    // 12-byte normal, and kind 2 also appends a 16-byte tangent, giving 52.
    const size_t recordSizes[] = {24, 36, 52};
    for (int kind = 0; kind < kSpriteVertexTransformKernelCount; ++kind)
    {
        const size_t record = recordSizes[kind];
        std::vector<uint8_t> output(record * kVertexCount + 16, kSentinel);
        (*Path().sprite)[size_t(kind)](input.data(), input.data() + input.size(), &m, output.data(), color.GetUInt32());
        for (int v = 0; v < kVertexCount; ++v)
        {
            const uint8_t* in = input.data() + 20 * v;
            const uint8_t* out = output.data() + record * v;
            EXPECT_TRUE(VectorsNear(ReadVector3(out), m.MultiplyPoint3(ReadVector3(in)), kTolerance));
            size_t offset = 12;
            if (kind >= 1)
            {
                // The input has no normal, so the kernel derives one from the matrix; it is the
                // same for every vertex and is compared exactly.
                EXPECT_EQ(ReadVector3(out + 12), -m.GetAxisZ());
                offset = 24;
            }
            // The colour is passed as an integer but must land with the byte order that
            // ColorRGBA32 has in memory.
            EXPECT_TRUE(BytesEqual(out + offset, reinterpret_cast<const uint8_t*>(&color), 4));
            EXPECT_TRUE(BytesEqual(out + offset + 4, in + 12, 8));
            if (kind == 2)
            {
                // The tangent follows the colour and the copied floats: offset is 24 here, so it
                // starts at 24 + 4 + 8 = 36 and its w is at 48.
                EXPECT_EQ(ReadVector3(out + offset + 12), m.GetAxisX());
                EXPECT_EQ(ReadFloat(out + offset + 24), -1.0f);
            }
        }
        EXPECT_TRUE(Untouched(output, record * kVertexCount)) << kind;
    }

    // With the identity: normal (0, 0, −1), tangent (1, 0, 0, −1).
    std::vector<uint8_t> single(52 + 4, kSentinel);
    (*Path().sprite)[2](input.data(), input.data() + 20, &Matrix4x4f::identity, single.data(), color.GetUInt32());
    EXPECT_TRUE(BytesEqual(single.data(), input.data(), 12));
    EXPECT_EQ(ReadVector3(single.data() + 12), Vector3f(0, 0, -1));
    EXPECT_EQ(ReadVector3(single.data() + 36), Vector3f(1, 0, 0));
    EXPECT_EQ(ReadFloat(single.data() + 48), -1.0f);
    EXPECT_TRUE(Untouched(single, 52));
}

namespace
{
// The skinning matrix of one vertex, element by element in double.
Matrix4x4f ReferenceSkinMatrix(const Matrix4x4f* bones, int boneCount, const float* weights, const uint32_t* indices)
{
    // The weights are applied as given and not divided by their sum, since the kernels are
    // expected to do the same.
    Matrix4x4f s;
    for (int e = 0; e < 16; ++e)
    {
        // Summing in double and rounding once at the end keeps the reference's own error well
        // below kTolerance.
        double sum = 0.0;
        for (int b = 0; b < boneCount; ++b)
            sum += double(weights[b]) * double(bones[indices[b]][e]);
        s[e] = float(sum);
    }
    return s;
}
} // namespace

TEST_P(SimdKernels, SkinningKernelsMatchReference)
{
    constexpr int kBoneCount = 6, kVertexCount = 8;
    MathRandom random(59);
    Matrix4x4f bones[kBoneCount];
    for (Matrix4x4f& bone : bones)
        bone.SetTRS(random.Vector(), random.Rotation(), Vector3f(random.Range(0.5f, 1.5f), 1.0f, 1.0f));

    // Rows of the skinning table by bones per vertex, and next to them the vertex size of each
    // column: 12 bytes for a position, 24 with a normal, 40 with a normal and a four-float
    // tangent.
    const int bonesPerVertex[] = {1, 2, 4};
    const size_t vertexSizes[] = {12, 24, 40};
    for (int row = 0; row < 3; ++row)
    {
        const int boneCount = bonesPerVertex[row];
        std::vector<uint8_t> influences;
        // Flat arrays: the influences of vertex v are the boneCount elements starting at v *
        // boneCount.
        std::vector<float> weights(size_t(kVertexCount * boneCount));
        std::vector<uint32_t> indices(weights.size());
        for (size_t i = 0; i < weights.size(); ++i)
        {
            // One-bone records store no weight, so the reference needs exactly 1 there. The other
            // weights are random and need not add up to 1.
            weights[i] = boneCount == 1 ? 1.0f : random.Range(0.0f, 1.0f);
            indices[i] = random.Index(kBoneCount);
        }
        for (int v = 0; v < kVertexCount; ++v)
        {
            const size_t first = size_t(v * boneCount);
            // A record holds all its weights first and its indices after them: 4 bytes for one
            // bone, 16 for two, 32 for four. Kernels step through this stream by record size, so
            // padding or another order would shift every later vertex.
            if (boneCount > 1)
            {
                const uint8_t* w = reinterpret_cast<const uint8_t*>(&weights[first]);
                influences.insert(influences.end(), w, w + 4 * boneCount);
            }
            const uint8_t* idx = reinterpret_cast<const uint8_t*>(&indices[first]);
            influences.insert(influences.end(), idx, idx + 4 * boneCount);
        }

        for (int channels = 0; channels < 3; ++channels)
        {
            const size_t size = vertexSizes[channels];
            std::vector<uint8_t> input(size * kVertexCount);
            for (int v = 0; v < kVertexCount; ++v)
            {
                const Vector3f p = random.Vector(), n = random.Vector(1), t = random.Vector(1);
                // All ten floats are prepared, but memcpy takes only the first size bytes, so the
                // same array serves the 12-, 24- and 40-byte layouts.
                const float fields[10] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, t.z, v % 2 ? 1.0f : -1.0f};
                std::memcpy(input.data() + size * v, fields, size);
            }
            std::vector<uint8_t> output(size * kVertexCount + 16, kSentinel);
            // Three columns per row: two bones (row 1) with normals and tangents (channels 2) is
            // entry 1 * 3 + 2 = 5.
            const SkinningKernel kernel = (*Path().skinning)[size_t(row * 3 + channels)];
            // No vertex count is passed; the end pointer of the input bounds the loop, and the
            // influence stream must hold a record for each vertex up to it.
            kernel(bones, input.data(), input.data() + input.size(), influences.data(), output.data());

            for (int v = 0; v < kVertexCount; ++v)
            {
                const Matrix4x4f s = ReferenceSkinMatrix(bones, boneCount, &weights[size_t(v * boneCount)], &indices[size_t(v * boneCount)]);
                const uint8_t* in = input.data() + size * v;
                const uint8_t* out = output.data() + size * v;
                EXPECT_TRUE(VectorsNear(ReadVector3(out), s.MultiplyPoint3(ReadVector3(in)), kTolerance)) << row << " " << channels;
                if (channels >= 1)
                {
                    // Normals use the blended matrix itself, without an inverse transpose and
                    // without normalising the result, even though the bones scale x unevenly.
                    EXPECT_TRUE(VectorsNear(ReadVector3(out + 12), s.MultiplyVector3(ReadVector3(in + 12)), kTolerance));
                }
                if (channels == 2)
                {
                    EXPECT_TRUE(VectorsNear(ReadVector3(out + 24), s.MultiplyVector3(ReadVector3(in + 24)), kTolerance));
                    EXPECT_EQ(ReadFloat(out + 36), ReadFloat(in + 36));
                }
            }
            EXPECT_TRUE(Untouched(output, size * kVertexCount));

            // In place gives the same bytes.
            std::vector<uint8_t> inPlace = input;
            // Input and output records have the same size, so in-place skinning works as long as a
            // vertex is read completely before it is stored.
            kernel(bones, inPlace.data(), inPlace.data() + inPlace.size(), influences.data(), inPlace.data());
            EXPECT_TRUE(BytesEqual(inPlace.data(), output.data(), inPlace.size()));
        }
    }
}

TEST_P(SimdKernels, SkinningWeightsAreUsedAsStored)
{
    // Pure translations with small whole numbers make the expected results exact, so EXPECT_EQ is
    // used rather than a tolerance.
    Matrix4x4f bones[2];
    bones[0].SetTranslate(Vector3f(2, 0, 0));
    bones[1].SetTranslate(Vector3f(0, 4, 0));
    uint8_t vertex[24];
    WriteFloats(vertex, {1, 1, 1, 0, 1, 0});
    uint8_t out[24];

    // Entry 4 is two bones with normals. Half of (2, 0, 0) plus half of (0, 4, 0) moves the point
    // by (1, 2, 0), from (1, 1, 1) to (2, 3, 1); the normal stays as it was.
    const BoneInfluence2 average = {{0.5f, 0.5f}, {0, 1}};
    (*Path().skinning)[4](bones, vertex, vertex + 24, &average, out);
    EXPECT_EQ(ReadVector3(out), Vector3f(2, 3, 1));
    EXPECT_EQ(ReadVector3(out + 12), Vector3f(0, 1, 0));

    // Entry 3 handles positions only, so the end pointer is 12 bytes on. The second bone has
    // weight 0 and must add nothing.
    const BoneInfluence2 first = {{1.0f, 0.0f}, {0, 1}};
    (*Path().skinning)[3](bones, vertex, vertex + 12, &first, out);
    EXPECT_EQ(ReadVector3(out), Vector3f(3, 1, 1));

    // Four times the same bone with weights summing to 2: the matrix doubles, the w row too.
    const BoneInfluence4 doubled = {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}};
    (*Path().skinning)[7](bones, vertex, vertex + 24, &doubled, out);
    // The blended matrix is twice bone 1: 2 * (1, 1 + 4, 1) = (2, 10, 2). A division by the
    // doubled w would give (1, 5, 1), so this pins down that none takes place.
    EXPECT_EQ(ReadVector3(out), Vector3f(2, 10, 2));
    EXPECT_EQ(ReadVector3(out + 12), Vector3f(0, 2, 0));

    // For one bone the influence record is just the index, hence a plain integer in place of a
    // struct.
    const uint32_t single = 0;
    (*Path().skinning)[0](bones, vertex, vertex + 12, &single, out);
    EXPECT_EQ(ReadVector3(out), Vector3f(3, 1, 1));
}

TEST(SimdKernelPaths, EngineAndScalarPathsAgreeBitForBit)
{
    // Without fused multiply-add both paths round every product and sum the same way.
#if defined(__FMA__) || defined(__ARM_FEATURE_FMA)
    GTEST_SKIP() << "contracted multiply-adds may round differently";
#endif
    MathRandom random(61);
    Matrix4x4f a[4], b[4], base = random.Matrix(), engine[4], scalar[4];
    for (int i = 0; i < 4; ++i)
    {
        a[i] = random.Matrix();
        b[i] = random.Matrix();
    }
    MultiplyMatrixArrayWithBase4x4(&base, a, b, engine, 4);
    MatrixKernels::MultiplyArrayWithBase<Float4Scalar>(&base, a, b, scalar, 4);
    // memcmp is stricter than comparing floats: it would also tell 0 from -0.
    EXPECT_EQ(std::memcmp(engine, scalar, sizeof(engine)), 0);

    // Every word of the stream is a finite float, so whichever offsets an entry transforms, the
    // arithmetic never meets a NaN.
    std::vector<uint8_t> input(64 * 5);
    for (size_t i = 0; i < input.size(); i += 4)
        WriteFloats(input.data() + i, {random.Range(-10, 10)});
    for (int entry = 0; entry < kStridedVertexTransformKernelCount; ++entry)
    {
        // Five packed records with no spare tail; this test is about equal bytes, and overruns are
        // looked for in the fixture's tests.
        const size_t size = StridedVertexTransformRecordSize(entry) * 5;
        std::vector<uint8_t> outEngine(size), outScalar(size);
        StridedVertexTransformKernels[size_t(entry)](input.data(), input.data() + input.size(), input.data() + 24, &base, outEngine.data(), 64,
                                                     input.data() + 44);
        VertexKernels::kStridedTable<Float4Scalar>[size_t(entry)](input.data(), input.data() + input.size(), input.data() + 24, &base,
                                                                  outScalar.data(), 64, input.data() + 44);
        EXPECT_TRUE(BytesEqual(outEngine.data(), outScalar.data(), size)) << entry;
    }
}

// Set takes its arguments in lane order, Store puts lane 0 at the lowest address and Lane<i> reads
// lane i. SSE's _mm_set_ps takes the highest lane first, so a policy that passed its arguments
// straight through would come out reversed; four different values expose that.
template <class Float4>
void ExpectSetAndLaneKeepLaneOrder(const char* path)
{
    const typename Float4::V v = Float4::Set(1.5f, -2.0f, 3.25f, 4.0f);
    float stored[4];
    Float4::Store(stored, v);
    EXPECT_EQ(std::vector<float>(stored, stored + 4), (std::vector<float>{1.5f, -2.0f, 3.25f, 4.0f})) << path;
    EXPECT_EQ(Float4::template Lane<0>(v), 1.5f) << path;
    EXPECT_EQ(Float4::template Lane<1>(v), -2.0f) << path;
    EXPECT_EQ(Float4::template Lane<2>(v), 3.25f) << path;
    EXPECT_EQ(Float4::template Lane<3>(v), 4.0f) << path;
}

TEST(SimdKernelPaths, SetAndLaneKeepLaneOrder)
{
    ExpectSetAndLaneKeepLaneOrder<Float4Scalar>("scalar");
    ExpectSetAndLaneKeepLaneOrder<Float4Native>("engine");
}

TEST(SimdKernelPaths, GetSkinningKernelSelectsRowAndColumn)
{
    // The entry is row * 3 + column, with rows for 1, 2 and 4 bones. Two bones with normals give 1
    // * 3 + 1 = 4. This table has no column for tangents without normals and no row for 0 or 3
    // bones, so those requests return null.
    EXPECT_EQ(GetSkinningKernel(1, false, false), SkinningKernelsNeon[0]);
    EXPECT_EQ(GetSkinningKernel(2, true, false), SkinningKernelsNeon[4]);
    EXPECT_EQ(GetSkinningKernel(4, true, true), SkinningKernelsNeon[8]);
    EXPECT_EQ(GetSkinningKernel(4, false, true), nullptr);
    EXPECT_EQ(GetSkinningKernel(3, true, false), nullptr);
    EXPECT_EQ(GetSkinningKernel(0, false, false), nullptr);
}

// The general skinning kernels give the same bytes on both paths, for every influence count and
// channel set, on a stream of exactly its vertices.
TEST(SimdKernelPaths, StridedSkinningPathsAgree)
{
    constexpr int kVertexCount = 5;
    constexpr uint32_t kStride = 52;
    // Normals start at byte 16 and tangents at 32, so a spare float follows the position and
    // another follows the normal. The tangent ends at 48, leaving four more bytes in the 52-byte
    // stride.
    const StridedSkinningLayout layout{kStride, kStride, 16, 32};
    MathRandom random(71);
    Matrix4x4f bones[3];
    for (Matrix4x4f& bone : bones)
        bone.SetTRS(random.Vector(), random.Rotation(), Vector3f(1.5f, 1.0f, 0.5f));
    std::vector<uint8_t> input(kStride * kVertexCount);
    // Random bytes first, then valid floats over the first 48 bytes of each vertex. Bytes 48-51
    // keep their random content for the copy check below.
    for (uint8_t& b : input)
        b = uint8_t(random.Index(256));
    for (int v = 0; v < kVertexCount; ++v)
    {
        const Vector3f p = random.Vector(), n = random.Vector(1), t = random.Vector(1);
        // 7 and 8 fill the gaps behind position and normal, where a four-float load or store would
        // touch them; -1 is the tangent's w.
        const float fields[3][4] = {{p.x, p.y, p.z, 7.0f}, {n.x, n.y, n.z, 8.0f}, {t.x, t.y, t.z, -1.0f}};
        std::memcpy(input.data() + kStride * v, fields[0], 16);
        std::memcpy(input.data() + kStride * v + 16, fields[1], 16);
        std::memcpy(input.data() + kStride * v + 32, fields[2], 16);
    }
    // One record per vertex of each influence count (row 0: an index, 1: two, 2: four).
    std::vector<uint32_t> one(kVertexCount);
    std::vector<BoneInfluence2> two(kVertexCount);
    std::vector<BoneInfluence4> four(kVertexCount);
    for (int v = 0; v < kVertexCount; ++v)
    {
        one[size_t(v)] = random.Index(3);
        two[size_t(v)] = BoneInfluence2{{0.75f, 0.25f}, {random.Index(3), random.Index(3)}};
        four[size_t(v)] = BoneInfluence4{{0.5f, 0.25f, 0.25f, 0.0f}, {random.Index(3), random.Index(3), random.Index(3), 0}};
    }
    const void* influences[3] = {one.data(), two.data(), four.data()};
    for (int entry = 0; entry < kStridedSkinningKernelCount; ++entry)
    {
        // Each influence count has four channel sets, so entries 0-3 read single indices, 4-7
        // pairs and 8-11 groups of four. A wrong divisor would hand a kernel records of another
        // size.
        const void* records = influences[entry / 4];
        std::vector<uint8_t> engine(input.size()), scalar(input.size());
        StridedSkinningKernels[size_t(entry)](bones, input.data(), engine.data(), kVertexCount, records, layout);
        SkinningKernels::kStridedSkinningTable<Float4Scalar>[size_t(entry)](bones, input.data(), scalar.data(), kVertexCount,
                                                                            records, layout);
        EXPECT_TRUE(BytesEqual(engine.data(), scalar.data(), engine.size())) << "entry " << entry;
        // The output starts zeroed, so these four bytes of the first vertex can only take the
        // input's random values by being copied.
        EXPECT_TRUE(BytesEqual(engine.data() + 48, input.data() + 48, 4)) << "bytes past the channels are copied";
    }
    // Unlike GetSkinningKernel, this lookup has an entry for tangents without normals: the last of
    // its row's four, 1 * 4 + 3 = 7.
    EXPECT_EQ(GetStridedSkinningKernel(2, false, true), StridedSkinningKernels[7]) << "tangents without normals";
    EXPECT_EQ(GetStridedSkinningKernel(3, true, true), nullptr);
}
