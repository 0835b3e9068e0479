// MD5 and the SHA-1 hex digest of 1 MiB against the same digests of OpenSSL's libcrypto (EVP).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Hash/Md5.h"
#include "Runtime/Foundation/Hash/Sha1.h"

namespace
{
constexpr size_t kDigestInputSize = 1024 * 1024;

// The data is generated once, on the first call, and then shared by reference, so the four
// benchmarks hash identical bytes. Each fetches it before its loop, which keeps generation out of
// the timing.
const std::vector<uint8_t>& Input()
{
    static const std::vector<uint8_t> s_Input = [] {
        std::vector<uint8_t> bytes(kDigestInputSize);
        uint32_t state = 12345;
        for (uint8_t& byte : bytes)
        {
            state = state * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat quickly: its
            // lowest byte alone has a period of at most 256.
            byte = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }();
    return s_Input;
}

void BM_Md5_1MiB(benchmark::State& state)
{
    const std::vector<uint8_t>& input = Input();
    uint8_t digest[16];
    for (auto _ : state)
    {
        ComputeMD5(input.data(), input.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    // Each iteration counts as 1048576 bytes, which lets the library report throughput.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Md5_1MiB)->Unit(benchmark::kMicrosecond);

void BM_Md5_1MiB_LibCrypto(benchmark::State& state)
{
    const std::vector<uint8_t>& input = Input();
    // EVP_MAX_MD_SIZE has room for the largest digest EVP produces; MD5 fills 16 bytes of it and
    // sets length to 16.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        EVP_Digest(input.data(), input.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Md5_1MiB_LibCrypto)->Unit(benchmark::kMicrosecond);

// The timed call returns the digest as hex, so text conversion is included, while the libcrypto
// counterpart stops at the 20 raw bytes. Against 1 MiB of hashing that difference is small.
void BM_Sha1HexDigest_1MiB(benchmark::State& state)
{
    const std::vector<uint8_t>& input = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(Sha1HexDigest(input.data(), input.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Sha1HexDigest_1MiB)->Unit(benchmark::kMicrosecond);

void BM_Sha1_1MiB_LibCrypto(benchmark::State& state)
{
    const std::vector<uint8_t>& input = Input();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state)
    {
        // The one-shot call sets up, feeds and finishes a digest context each time, so that cost
        // is measured along with the hashing.
        EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_Sha1_1MiB_LibCrypto)->Unit(benchmark::kMicrosecond);
} // namespace
