// A document of 10,000 records of mixed engine values read and written through the JSON transfer
// back-ends, against the document library's own parse and print of the same text (the floors).
// Writing also builds the document, so it is shown against the library building the same document
// by hand and printing it as well. Both sides build a new document each pass on the same system heap,
// which keeps freed memory between passes (see BenchMain.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Foundation/Text/HexEncoding.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"

namespace
{
// Also the divisor that keeps the blue channel of the records below 1.
constexpr int kRecordCount = 10000;

// One record of the document. BuildLibraryDocument repeats its member names, order and nesting by
// hand, so a change to the fields here has to be made there too.
struct BenchRecord
{
    core::string name;
    int32_t id = 0;
    bool visible = false;
    uint64_t hash = 0;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    ColorRGBAf color{0, 0, 0, 0};
    Rectf viewport{0, 0, 0, 0};
    AABB bounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    BitField layers;
    dynamic_array<Keyframe> keys;
    std::vector<int32_t> tags;

    // One template serves both directions: the reader fills the fields and the writer emits them,
    // so names cannot drift apart between the two.
    template <class Backend> void Transfer(Backend& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(id, "id");
        transfer.Transfer(visible, "visible");
        // The flag selects hexadecimal text for the 64-bit value; the hand-built document stores
        // it as a string of 16 digits.
        transfer.Transfer(hash, "hash", kTransferMetaFlagHexadecimal64);
        transfer.Transfer(position, "position");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(color, "color");
        transfer.Transfer(viewport, "viewport");
        transfer.Transfer(bounds, "bounds");
        transfer.Transfer(layers, "layers");
        transfer.Transfer(keys, "keys");
        transfer.Transfer(tags, "tags");
    }
};

// Gives the text an object at its root with the array under "records", rather than a bare array.
struct BenchDocument
{
    std::vector<BenchRecord> records;

    template <class Backend> void Transfer(Backend& transfer) { transfer.Transfer(records, "records"); }
};

// Values depend on the index alone, so each call gives an equal document and the byte counts taken
// from DocumentText hold for the written ones as well.
BenchDocument MakeDocument()
{
    BenchDocument document;
    document.records.resize(kRecordCount);
    for (int i = 0; i < kRecordCount; ++i)
    {
        BenchRecord& record = document.records[static_cast<size_t>(i)];
        const float f = static_cast<float>(i);
        record.name = "record_" + core::string(std::to_string(i).c_str());
        // Gives both signs: record 0 has -300, record 42 has -6 and record 43 has 1.
        record.id = i * 7 - 300;
        record.visible = (i & 1) != 0;
        // Unsigned multiplication wraps modulo 2^64, which spreads the digits: record 1 gives
        // 0x3C6EF372FE94F82A. Counting from i + 1 keeps record 0 from hashing to zero.
        record.hash = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(i + 1);
        record.position = Vector3f(f * 0.5f, -f, f * 0.125f);
        record.rotation = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
        // The division is done in float, so record 2500 gets a blue of 0.25.
        record.color = ColorRGBAf(0.25f, 0.5f, f / kRecordCount, 1.0f);
        record.viewport = Rectf(0, 0, 1920, 1080);
        record.bounds = AABB(Vector3f(f, 1, 2), Vector3f(0.5f, 0.5f, 0.5f));
        // Bit 0 is set in each mask, so none is empty: record 6 gets 7.
        record.layers = BitField(static_cast<uint32_t>(i) | 1u);
        // Three keys at times 0, 1 and 2; record 100 has the values 1, 2 and 3.
        for (int k = 0; k < 3; ++k)
        {
            Keyframe key(static_cast<float>(k), f * 0.01f + static_cast<float>(k));
            key.inSlope = key.outSlope = 0.5f;
            record.keys.push_back(key);
        }
        // Record 12 gets 2, 1 and 42.
        record.tags = {i % 5, i % 11, 42};
    }
    return document;
}

// Built on the first call and kept for the rest of the process, so the read benchmarks parse
// identical text. The first call is expensive and must stay outside a timed loop.
const core::string& DocumentText()
{
    static const core::string s_Text = []
    {
        BenchDocument document = MakeDocument();
        JsonTransferWriter writer;
        document.Transfer(writer);
        core::string text;
        writer.WriteToString(text);
        return text;
    }();
    return s_Text;
}

void JsonRead_Transfer(benchmark::State& state)
{
    const core::string& text = DocumentText();
    for (auto _ : state)
    {
        // A new document each pass makes the strings and arrays allocate again instead of reusing
        // capacity. Its destruction at the end of the pass is timed too.
        BenchDocument document;
        JsonTransferReader reader(text.c_str());
        document.Transfer(reader);
        benchmark::DoNotOptimize(document.records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(JsonRead_Transfer)->Unit(benchmark::kMillisecond);

// The floor: the library's own DOM parse of the same text, with its default pool allocator.
void JsonRead_LibraryParse(benchmark::State& state)
{
    const core::string& text = DocumentText();
    for (auto _ : state)
    {
        rapidjson::Document document;
        // This overload leaves the source text untouched and copies strings into the document, so
        // the same text can be parsed on each pass.
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(JsonRead_LibraryParse)->Unit(benchmark::kMillisecond);

void JsonWrite_Transfer(benchmark::State& state)
{
    // Built once, outside the timing. It is not const because Transfer, shared with reading, is a
    // non-const method.
    BenchDocument document = MakeDocument();
    for (auto _ : state)
    {
        JsonTransferWriter writer;
        document.Transfer(writer);
        core::string text;
        writer.WriteToString(text);
        benchmark::DoNotOptimize(text.data());
    }
    // The loop has ended, so building the text here, if this is its first use, does not count
    // towards the time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DocumentText().size()));
}
BENCHMARK(JsonWrite_Transfer)->Unit(benchmark::kMillisecond);

// The floor: the library's own writer printing the parsed text's DOM.
void JsonWrite_LibraryPrint(benchmark::State& state)
{
    rapidjson::Document parsed;
    // Parsing happens once before the loop, leaving only the walk over the finished DOM and the
    // formatting to be timed.
    parsed.Parse(DocumentText().c_str());
    for (auto _ : state)
    {
        // The writer keeps a reference to the buffer, so the buffer is declared first and outlives
        // it.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        parsed.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DocumentText().size()));
}
BENCHMARK(JsonWrite_LibraryPrint)->Unit(benchmark::kMillisecond);

// The same work done with the library alone: the same DOM built by hand from the records (its pool
// allocator), then printed.
using LibraryValue = rapidjson::Value;
using LibraryAllocator = rapidjson::Document::AllocatorType;

// Appends the members in list order to a value that must already be an object. Names are copied
// into the allocator, and widening to double keeps each float's exact value.
void AddFloats(LibraryValue& object, std::initializer_list<std::pair<const char*, float>> members,
               LibraryAllocator& allocator)
{
    for (const auto& member : members)
        object.AddMember(LibraryValue(member.first, allocator), LibraryValue(static_cast<double>(member.second)),
                         allocator);
}

// The result's member storage belongs to the allocator, so it must not be used after the document
// owning that allocator is gone.
LibraryValue Vector3Value(const Vector3f& v, LibraryAllocator& allocator)
{
    LibraryValue object(rapidjson::kObjectType);
    AddFloats(object, {{"x", v.x}, {"y", v.y}, {"z", v.z}}, allocator);
    return object;
}

// Fills the document from the inside out. AddMember and PushBack move their argument and leave it
// null, so each nested value has to be complete before it is attached to its parent.
void BuildLibraryDocument(const BenchDocument& source, rapidjson::Document& document)
{
    LibraryAllocator& allocator = document.GetAllocator();
    document.SetObject();
    LibraryValue records(rapidjson::kArrayType);
    // Room for all records at once: a growing array would be copied to larger blocks, and the pool
    // does not give the old ones back before it is cleared.
    records.Reserve(static_cast<rapidjson::SizeType>(source.records.size()), allocator);
    for (const BenchRecord& record : source.records)
    {
        LibraryValue object(rapidjson::kObjectType);
        // The key is a literal and is stored by pointer, while the name's characters are copied
        // into the pool.
        object.AddMember("name", LibraryValue(record.name.c_str(), allocator), allocator);
        object.AddMember("id", record.id, allocator);
        object.AddMember("visible", record.visible, allocator);
        // Eight bytes make 16 digits, which fill the array with no room for a terminator. The
        // length is therefore passed explicitly below, and the digits are copied because the array
        // ends with this iteration.
        char hex[16];
        BytesToHexString(&record.hash, sizeof(record.hash), hex);
        object.AddMember("hash", LibraryValue(hex, 16, allocator), allocator);
        object.AddMember("position", Vector3Value(record.position, allocator), allocator);
        LibraryValue rotation(rapidjson::kObjectType);
        AddFloats(
            rotation,
            {{"x", record.rotation.x}, {"y", record.rotation.y}, {"z", record.rotation.z}, {"w", record.rotation.w}},
            allocator);
        object.AddMember("rotation", rotation, allocator);
        LibraryValue color(rapidjson::kObjectType);
        AddFloats(color, {{"r", record.color.r}, {"g", record.color.g}, {"b", record.color.b}, {"a", record.color.a}},
                  allocator);
        object.AddMember("color", color, allocator);
        LibraryValue viewport(rapidjson::kObjectType);
        // The version is a string value, not a number, and precedes the floats; layers and keys
        // follow the same pattern.
        viewport.AddMember("serializedVersion", LibraryValue("2", allocator), allocator);
        AddFloats(viewport,
                  {{"x", record.viewport.x},
                   {"y", record.viewport.y},
                   {"width", record.viewport.width},
                   {"height", record.viewport.height}},
                  allocator);
        object.AddMember("viewport", viewport, allocator);
        LibraryValue bounds(rapidjson::kObjectType);
        bounds.AddMember("m_Center", Vector3Value(record.bounds.m_Center, allocator), allocator);
        bounds.AddMember("m_Extent", Vector3Value(record.bounds.m_Extent, allocator), allocator);
        object.AddMember("bounds", bounds, allocator);
        LibraryValue layers(rapidjson::kObjectType);
        layers.AddMember("serializedVersion", LibraryValue("2", allocator), allocator);
        layers.AddMember("m_Bits", record.layers.m_Bits, allocator);
        object.AddMember("layers", layers, allocator);
        LibraryValue keys(rapidjson::kArrayType);
        for (const Keyframe& key : record.keys)
        {
            LibraryValue keyObject(rapidjson::kObjectType);
            keyObject.AddMember("serializedVersion", LibraryValue("2", allocator), allocator);
            AddFloats(keyObject,
                      {{"time", key.time}, {"value", key.value}, {"inSlope", key.inSlope}, {"outSlope", key.outSlope}},
                      allocator);
            // The move leaves keyObject null, which is harmless because each key starts with a new
            // object.
            keys.PushBack(keyObject, allocator);
        }
        object.AddMember("keys", keys, allocator);
        LibraryValue tags(rapidjson::kArrayType);
        for (int32_t tag : record.tags)
            tags.PushBack(tag, allocator);
        object.AddMember("tags", tags, allocator);
        records.PushBack(object, allocator);
    }
    // Attached last, since records is null after this call and could take no more elements.
    document.AddMember("records", records, allocator);
}

// Construction, printing and the release of the pool all fall inside the timed pass, as they do
// for the transfer writer; only the source records are made beforehand.
void JsonWrite_LibraryBuildAndPrint(benchmark::State& state)
{
    BenchDocument source = MakeDocument();
    for (auto _ : state)
    {
        // A new document brings an empty pool. Reusing one would let memory pile up, because the
        // pool does not free single values.
        rapidjson::Document document;
        BuildLibraryDocument(source, document);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DocumentText().size()));
}
BENCHMARK(JsonWrite_LibraryBuildAndPrint)->Unit(benchmark::kMillisecond);
} // namespace
