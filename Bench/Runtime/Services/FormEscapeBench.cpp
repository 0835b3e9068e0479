// The hardware survey's form escaping over 1 MiB of mixed text (letters, spaces, the form's special
// characters and UTF-8 bytes) against a plain table-driven escape loop writing into a string.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "Runtime/Services/Connect/HardwareStatistics.h"

namespace
{
constexpr size_t kTextBytes = 1 << 20;

core::string MixedText()
{
    const char pieces[] = "iPhone OS 9.3 & ARM64 \xC3\xA9l\xC3\xA8ve <x>=?/\\\"'!#%+@;:";
    core::string text;
    text.reserve(kTextBytes);
    for (size_t i = 0; text.size() < kTextBytes; ++i)
        text.push_back(pieces[i % (sizeof(pieces) - 1)]);
    return text;
}

// The peer: one table lookup per byte, "+" for a space, "%xx" for the escaped, appended to a string.
std::string TableEscape(const core::string& text)
{
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int byte = 0; byte < 256; ++byte)
            t[byte] = byte < 0x20 || byte > 0x7E ? 2 : 0;
        for (char special : {'@', '&', ';', ':', '<', '>', '=', '?', '"', '\'', '/', '\\', '!', '#', '%', '+'})
            t[static_cast<uint8_t>(special)] = 2;
        t[' '] = 1;
        return t;
    }();
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text)
    {
        const uint8_t byte = static_cast<uint8_t>(c);
        if (table[byte] == 0)
            out.push_back(c);
        else if (table[byte] == 1)
            out.push_back('+');
        else
        {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0x0F]);
        }
    }
    return out;
}

void BM_EscapeFormValueMixedMiB(benchmark::State& state)
{
    const core::string text = MixedText();
    for (auto _ : state)
    {
        core::string escaped = TavixEngine::Connect::EscapeFormValue(text);
        benchmark::DoNotOptimize(escaped.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_EscapeFormValueMixedMiB);

void BM_TableEscapeLoopMixedMiB(benchmark::State& state)
{
    const core::string text = MixedText();
    for (auto _ : state)
    {
        std::string escaped = TableEscape(text);
        benchmark::DoNotOptimize(escaped.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_TableEscapeLoopMixedMiB);
} // namespace
