// Script delivery of a download against plain copies of the same ring segments, and the header parse
// against a hand-written split into a map.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Bench/Common/BenchScriptStage.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"
#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace WebRequestBench
{
// Takes every chunk and looks at its first byte, as a script receiver that consumes the data would.
class Sink : public System::Object
{
    VORTAN_CLASS(Sink, System::Object)

public:
    // Reads element 0 without looking at the length, so it must be given an array with at least
    // one element. The read keeps the delivered bytes in use at very little cost.
    bool ReceiveData(System::ArrayOf<uint8_t>* data, int32_t length)
    {
        m_Total += length;
        m_Check += data->Data()[0];
        return true;
    }

    int64_t m_Total;
    int32_t m_Check;
};
} // namespace WebRequestBench

VORTAN_CLASS_BEGIN(WebRequestBench::Sink, "WebRequestBench.dll", "WebRequestBench", "Sink", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Total, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Check, kVortanFieldAttrPublic);
    // The benchmark finds this method by its name and its two parameters; a change to either has
    // to be made in the ScriptingFindMethod call as well.
    VORTAN_METHOD(ReceiveData, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
constexpr size_t kDownloadSize = 4 * 1024 * 1024;
// Must not be smaller than kRingSize: the plain copy below writes a whole ring segment into a
// buffer of this size.
constexpr uint32_t kArraySize = 64 * 1024;
// The download has to be a multiple of this, since both loops take full segments without a
// remainder: 4 MiB gives 64 of them, and the last ends exactly at the end of the source.
constexpr uint32_t kRingSize = 64 * 1024;

std::vector<uint8_t> Download()
{
    std::vector<uint8_t> bytes(kDownloadSize);
    // The bytes run 7, 38, 69 and so on, and repeat after 256, so every segment starts with a 7.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

// The ring filled and delivered in turn, as the transport thread and the frame step would.
void BM_ScriptDownloadDelivery4MiB(benchmark::State& state)
{
    // Comes first because the scripting calls below need the stage to be up.
    TheBenchScriptStage({});
    const std::vector<uint8_t> source = Download();
    ScriptingObject* sink = ScriptingObjectNew(WebRequestBench::Sink::StaticClass());
    ScriptingMethod* receive = ScriptingFindMethod(WebRequestBench::Sink::StaticClass(), "ReceiveData", 2);
    // The array is held through a GC handle, as the sink is, because the native handler keeps both
    // across many deliveries.
    const uint32_t array = ScriptingGCHandleNew(reinterpret_cast<ScriptingObject*>(System::ArrayOf<uint8_t>::New(kArraySize)));
    ScriptDownloadHandler* handler = TAVIX_NEW(ScriptDownloadHandler, MemoryLabel::WebRequest, ScriptingGCHandleNew(sink), receive, nullptr,
                                               array, kRingSize);
    for (auto _ : state)
    {
        for (size_t at = 0; at < source.size(); at += kRingSize)
        {
            handler->ReceiveData(source.data() + at, kRingSize);
            // The segment just received is as large as the whole ring, so it has to be taken out
            // before the next one can go in. One thread does both in turn, and no waiting between
            // threads is measured.
            handler->DeliverPendingData();
        }
    }
    // The sink is read before the handler is released, while the GC handle given to the handler
    // still keeps the object reachable.
    benchmark::DoNotOptimize(static_cast<WebRequestBench::Sink*>(sink)->m_Check);
    handler->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(BM_ScriptDownloadDelivery4MiB);

// The same segments copied into a ring and out into one buffer.
void BM_PlainRingSegmentCopies4MiB(benchmark::State& state)
{
    const std::vector<uint8_t> source = Download();
    std::vector<uint8_t> ring(kRingSize);
    std::vector<uint8_t> target(kArraySize);
    int32_t check = 0;
    for (auto _ : state)
    {
        for (size_t at = 0; at < source.size(); at += kRingSize)
        {
            std::memcpy(ring.data(), source.data() + at, kRingSize);
            // Makes the compiler treat memory as used at this point, so it cannot join the two
            // copies into one that goes round the ring.
            benchmark::ClobberMemory();
            std::memcpy(target.data(), ring.data(), kRingSize);
            // Adds 7 for each of the 64 segments, 448 per iteration.
            check += target[0];
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(check);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(BM_PlainRingSegmentCopies4MiB);

// One status line and 39 headers make the forty lines, for example "X-Header-2: value number 1954;
// some more text". An empty line closes the block as in a real response.
std::string FortyLineBlock()
{
    std::string block = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 39; ++i)
        block += "X-Header-" + std::to_string(i) + ": value number " + std::to_string(i * 977) + "; some more text\r\n";
    return block + "\r\n";
}

void BM_HttpHeaderMapParse40Lines(benchmark::State& state)
{
    const std::string block = FortyLineBlock();
    for (auto _ : state)
    {
        // A new map for each iteration, so the parse starts from empty; making and destroying the
        // map is part of the time.
        HttpHeaderMap map;
        map.ParseHeaders(block.data(), block.size());
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_HttpHeaderMapParse40Lines);

// Lines split at line breaks, each at its first ':', the value's leading spaces dropped.
void BM_HandSplitHeadersIntoStdMap40Lines(benchmark::State& state)
{
    const std::string block = FortyLineBlock();
    for (auto _ : state)
    {
        std::map<std::string, std::string> map;
        size_t position = 0;
        while (position < block.size())
        {
            // Stops at either character of a line break. For the status line end is 15, the '\r';
            // the next pass starts at 16, finds the '\n' there, sees an empty line and moves on to
            // 17.
            size_t end = block.find_first_of("\r\n", position);
            if (end == std::string::npos)
                end = block.size();
            const size_t colon = block.find(':', position);
            // The search for the colon is not bound to the line. For the status line it finds the
            // one of the first header at 27, beyond the end at 15, and this test rejects it.
            if (colon != std::string::npos && colon < end)
            {
                size_t value = colon + 1;
                while (value < end && block[value] == ' ')
                    ++value;
                // A name that comes up again replaces the earlier value, and a value of nothing
                // but spaces is stored as an empty string.
                map[block.substr(position, colon - position)] = block.substr(value, end - value);
            }
            position = end + 1;
        }
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_HandSplitHeadersIntoStdMap40Lines);
} // namespace
