// One million Vector3, Quaternion and Matrix4x4 operations through the script value types against the
// same operations on the engine's maths records (the script types must inline to the same code), and
// the Slerp internal call against calling the engine's Slerp directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Vortan/InternalCalls/InternalCallRegistrationList.h"
#include "Runtime/Vortan/InternalCalls/MathBindings.h"
#include "Scripts/EngineApi/EngineValueTypes.h"

namespace
{
// Each timed iteration of the looped benchmarks does this many operations, so a result in
// milliseconds reads directly as nanoseconds per operation: 5 ms over 1000000 operations is 5 ns
// each.
constexpr int kOperations = 1000000;
constexpr int kInputs = 4096; // inputs cycle; they stay in cache so the arithmetic is measured
// Works as a wrap only because kInputs is a power of two: 4095 & 4095 stays 4095, and 4096 & 4095
// returns to 0. A size such as 5000 would need a modulo instead.
constexpr int kMask = kInputs - 1;

// A repeatable pseudo-random value from -1 to 0.999 in steps of 0.001. For i = 1 and salt = 1 the
// sum is 112648, its remainder 648, and the result -0.352. The largest i and salt used here keep
// the sum near 35 million, well inside an int; much larger ones would overflow.
float Input(int i, int salt)
{
    return static_cast<float>((i * 7919 + salt * 104729) % 2000) * 0.001f - 1.0f;
}

// V needs a default constructor and one from three floats. The same salt gives the script and
// engine types the same numbers, so paired benchmarks must keep their salts equal to stay
// comparable.
template <class V>
std::vector<V> Vectors(int salt)
{
    std::vector<V> v(kInputs);
    for (int i = 0; i < kInputs; ++i)
        v[i] = V(Input(i, salt), Input(i, salt + 1), Input(i, salt + 2));
    return v;
}

// Unit quaternions for either type. The normalising is done on the engine's record for both, so
// the two sides start from the same components and differ only in the timed work.
template <class Q>
std::vector<Q> Rotations(int salt)
{
    std::vector<Q> q(kInputs);
    for (int i = 0; i < kInputs; ++i)
    {
        // The fixed w of 1 keeps the length at 1 or more before normalising, so no input can
        // divide by zero.
        const Quaternionf unit = Normalize(Quaternionf(Input(i, salt), Input(i, salt + 1), Input(i, salt + 2), 1.0f));
        q[i] = Q(unit.x, unit.y, unit.z, unit.w);
    }
    return q;
}

// Fills all sixteen elements with values from -0.5 to just under 0.5, so these are general
// matrices, not rotations or rigid transforms.
std::vector<Matrix4x4f> Matrices(int salt)
{
    std::vector<Matrix4x4f> m(kInputs);
    for (int i = 0; i < kInputs; ++i)
    {
        for (int e = 0; e < 16; ++e)
            m[i][e] = Input(i, salt + e) * 0.5f;
    }
    return m;
}

// --- Vector3: cross, scale, add, normalise ------------------------------------------------------------
void BM_Vector3Script(benchmark::State& state)
{
    using TavixEngine::Vector3;
    // Inputs are built before the timed loop, so their cost stays out of the result. Salts 1 and 2
    // must match those in BM_Vector3Engine.
    const std::vector<Vector3> a = Vectors<Vector3>(1), b = Vectors<Vector3>(2);
    std::vector<Vector3> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            // The cross product is perpendicular to a[k], so adding half of a[k] cannot cancel it.
            // The sum would be zero only for a zero a[k], which Input does not produce, and the
            // normalise always has a real length to work on.
            out[k] = Vector3::Normalize(Vector3::Cross(a[k], b[k]) + a[k] * 0.5f);
        }
        // Nothing reads the results, so the pointer is exposed and memory is then marked as
        // touched; without the pair the compiler could drop the stores and the arithmetic behind
        // them.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Vector3Script)->Unit(benchmark::kMillisecond);

void BM_Vector3Engine(benchmark::State& state)
{
    const std::vector<Vector3f> a = Vectors<Vector3f>(1), b = Vectors<Vector3f>(2);
    std::vector<Vector3f> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            out[k] = Normalize(Cross(a[k], b[k]) + a[k] * 0.5f);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Vector3Engine)->Unit(benchmark::kMillisecond);

// --- Quaternion: the product (the same formula on both sides), then rotating a vector (the script rule
// of the nine doubled products against the engine's cross-product form) ------------------------------
void BM_QuaternionProductScript(benchmark::State& state)
{
    using TavixEngine::Quaternion;
    // Salts 3 and 4 are shared with BM_QuaternionProductEngine, so both sides multiply the same
    // pairs.
    const std::vector<Quaternion> a = Rotations<Quaternion>(3), b = Rotations<Quaternion>(4);
    std::vector<Quaternion> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            out[k] = a[k] * b[k];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionProductScript)->Unit(benchmark::kMillisecond);

void BM_QuaternionProductEngine(benchmark::State& state)
{
    const std::vector<Quaternionf> a = Rotations<Quaternionf>(3), b = Rotations<Quaternionf>(4);
    std::vector<Quaternionf> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            out[k] = a[k] * b[k];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionProductEngine)->Unit(benchmark::kMillisecond);

void BM_QuaternionRotateScript(benchmark::State& state)
{
    using TavixEngine::Quaternion;
    using TavixEngine::Vector3;
    const std::vector<Quaternion> a = Rotations<Quaternion>(3);
    const std::vector<Vector3> v = Vectors<Vector3>(5);
    std::vector<Vector3> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            // The operator is chosen by the right operand: a vector here gives a rotated vector,
            // where the product benchmark's quaternion gives a quaternion.
            out[k] = a[k] * v[k];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionRotateScript)->Unit(benchmark::kMillisecond);

void BM_QuaternionRotateEngine(benchmark::State& state)
{
    const std::vector<Quaternionf> a = Rotations<Quaternionf>(3);
    const std::vector<Vector3f> v = Vectors<Vector3f>(5);
    std::vector<Vector3f> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            // Takes the same rotations (salt 3) and vectors (salt 5) as the script side, so only
            // the formula and the types differ.
            out[k] = RotateVectorByQuat(a[k], v[k]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuaternionRotateEngine)->Unit(benchmark::kMillisecond);

// --- Matrix4x4: product, then a point transform ------------------------------------------------------
void BM_Matrix4x4Script(benchmark::State& state)
{
    using TavixEngine::Matrix4x4;
    using TavixEngine::Vector3;
    std::vector<Matrix4x4> a, b;
    // Both sets come from the engine matrices of salts 6 and 7 that BM_Matrix4x4Engine uses, and
    // the conversion is finished before timing starts.
    for (const Matrix4x4f& m : Matrices(6))
        a.push_back(Matrix4x4::FromEngine(m));
    for (const Matrix4x4f& m : Matrices(7))
        b.push_back(Matrix4x4::FromEngine(m));
    const std::vector<Vector3> v = Vectors<Vector3>(8);
    std::vector<Vector3> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            // The product is formed anew for every point, so each operation counts one matrix
            // product plus one point transform.
            out[k] = (a[k] * b[k]).MultiplyPoint3x4(v[k]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Matrix4x4Script)->Unit(benchmark::kMillisecond);

void BM_Matrix4x4Engine(benchmark::State& state)
{
    const std::vector<Matrix4x4f> a = Matrices(6), b = Matrices(7);
    const std::vector<Vector3f> v = Vectors<Vector3f>(8);
    std::vector<Vector3f> out(kInputs);
    for (auto _ : state)
    {
        for (int i = 0; i < kOperations; ++i)
        {
            const int k = i & kMask;
            out[k] = (a[k] * b[k]).MultiplyPoint3(v[k]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Matrix4x4Engine)->Unit(benchmark::kMillisecond);

// --- Slerp: one internal call against the engine function ---------------------------------------------
void BM_SlerpInternalCall(benchmark::State& state)
{
    // Registered before the loop, so the binding is in place for the first Slerp and its cost is
    // not timed.
    RegisterMathBindings();
    using TavixEngine::Vector3;
    const std::vector<Vector3> a = Vectors<Vector3>(9), b = Vectors<Vector3>(10);
    Vector3 sum(0, 0, 0);
    int k = 0;
    for (auto _ : state)
    {
        // One call per iteration, unlike the million-operation loops above, so the reported time
        // is that of a single Slerp plus the add. Adding into sum makes every result needed.
        sum = sum + Vector3::Slerp(a[k], b[k], 0.3f);
        // Steps to the next input pair and wraps from 4095 back to 0.
        k = (k + 1) & kMask;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SlerpInternalCall);

void BM_SlerpEngineDirect(benchmark::State& state)
{
    const std::vector<Vector3f> a = Vectors<Vector3f>(9), b = Vectors<Vector3f>(10);
    Vector3f sum(0, 0, 0);
    int k = 0;
    for (auto _ : state)
    {
        // The clamp leaves 0.3 unchanged, so the weight equals the one given to the script call.
        sum = sum + Slerp(a[k], b[k], Clamp01(0.3f));
        k = (k + 1) & kMask;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SlerpEngineDirect);

// The engine function on fresh copies of its arguments, as the internal call hands them over: Slerp
// itself runs slower on just-stored inputs than on vectors long in memory, whatever calls it.
void BM_SlerpEngineDirectOnCopies(benchmark::State& state)
{
    const std::vector<Vector3f> a = Vectors<Vector3f>(9), b = Vectors<Vector3f>(10);
    Vector3f sum(0, 0, 0);
    int k = 0;
    for (auto _ : state)
    {
        Vector3f from = a[k], to = b[k];
        // Makes the compiler treat the copy as read and possibly changed, so it cannot skip the
        // copy and pass the vector's element straight to Slerp.
        benchmark::DoNotOptimize(from);
        benchmark::DoNotOptimize(to);
        sum = sum + Slerp(from, to, Clamp01(0.3f));
        k = (k + 1) & kMask;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SlerpEngineDirectOnCopies);
} // namespace
