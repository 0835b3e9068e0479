// Reading 100,000 stored records of 20 mixed fields (arrays, strings, nested records) from one
// memory buffer: with the stream reader, with the converting reader (the records stored under an
// earlier layout whose one field had another name: the nested records still in their own layout are
// read as a plain stream, or every field is located through the stored type tree), and three
// floors: the same fresh or reused records filled field by field with plain copies, and the bytes
// alone copied into a plain struct array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
constexpr int kRecordCount = 100000;

struct Pose
{
    static constexpr bool kReadsAsPlainStream = true;
    float px = 0, py = 0, pz = 0;
    float rx = 0, ry = 0, rz = 0, rw = 1;

    static const char* GetTypeString() { return "BenchPose"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(px, "px");
        transfer.Transfer(py, "py");
        transfer.Transfer(pz, "pz");
        transfer.Transfer(rx, "rx");
        transfer.Transfer(ry, "ry");
        transfer.Transfer(rz, "rz");
        transfer.Transfer(rw, "rw");
    }
};

struct Stats
{
    static constexpr bool kReadsAsPlainStream = true;
    int32_t health = 0;
    int32_t mana = 0;
    float regeneration = 0;

    static const char* GetTypeString() { return "BenchStats"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(health, "health");
        transfer.Transfer(mana, "mana");
        transfer.Transfer(regeneration, "regeneration");
    }
};

// 20 fields.
struct BenchRecord
{
    static constexpr bool kReadsAsPlainStream = true;
    int32_t id = 0;
    uint32_t mask = 0;
    int16_t small = 0;
    uint16_t smallUnsigned = 0;
    int64_t big = 0;
    float weight = 0;
    double precise = 0;
    bool enabled = false;
    core::string name;
    dynamic_array<int> indices{MemoryLabel::Test};
    dynamic_array<Vector3f> points{MemoryLabel::Test};
    dynamic_array<uint8_t> bytes{MemoryLabel::Test};
    Pose pose;
    uint8_t layer = 0;
    int32_t parent = 0;
    float speed = 0;
    core::string tag;
    Stats stats;
    uint64_t guid = 0;
    int32_t version = 0;

    // The name "speed" had before: the stored tree names it so.
    static constexpr const char* kFormerSpeedName = "runSpeed";

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferNamingSpeed(transfer, "speed");
    }

    template <class TransferFunction>
    void TransferNamingSpeed(TransferFunction& transfer, const char* speedName)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(small, "small");
        transfer.Transfer(smallUnsigned, "smallUnsigned");
        transfer.Transfer(big, "big");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(precise, "precise");
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(indices, "indices");
        transfer.Transfer(points, "points");
        transfer.Transfer(bytes, "bytes");
        transfer.Align();
        transfer.Transfer(pose, "pose");
        transfer.Transfer(layer, "layer");
        transfer.Align();
        transfer.Transfer(parent, "parent");
        transfer.Transfer(speed, speedName);
        transfer.Transfer(tag, "tag");
        transfer.Align();
        transfer.Transfer(stats, "stats");
        transfer.Transfer(guid, "guid");
        transfer.Transfer(version, "version");
    }
};

BenchRecord SampleRecord(int i)
{
    BenchRecord record;
    record.id = i;
    record.mask = 0xF0F0F0F0u ^ static_cast<uint32_t>(i);
    record.small = static_cast<int16_t>(-i);
    record.smallUnsigned = static_cast<uint16_t>(i);
    record.big = int64_t(i) << 20;
    record.weight = 0.5f * static_cast<float>(i);
    record.precise = 0.25 * i;
    record.enabled = (i & 1) != 0;
    record.name = (i % 3 == 0) ? "Crate" : "Lantern_07";
    for (int k = 0; k < 4; ++k)
        record.indices.push_back(i + k);
    record.points.push_back(Vector3f(1, 2, 3));
    record.points.push_back(Vector3f(4, 5, static_cast<float>(i)));
    for (int k = 0; k < 3; ++k)
        record.bytes.push_back(static_cast<uint8_t>(i + k));
    record.pose.px = static_cast<float>(i);
    record.layer = static_cast<uint8_t>(i % 32);
    record.parent = i - 1;
    record.speed = 3.5f;
    record.tag = "Pickup";
    record.stats = {100, 50, 1.5f};
    record.guid = 0x1234567800000000ull | static_cast<uint64_t>(i);
    record.version = 2;
    return record;
}

// The stored records back to back, where each starts, and the stored tree of the record as an
// earlier layout named it (the bytes are the same).
struct StoredRecords
{
    dynamic_array<uint8_t> bytes{MemoryLabel::Test};
    std::vector<size_t> starts;
    TypeTree tree{MemoryLabel::Test};
    FieldRenameTable renames{LabelAllocator<FieldRenameTable::value_type>(MemoryLabel::Test)};

    StoredRecords()
    {
        MemoryCacheWriter sink(bytes);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        for (int i = 0; i < kRecordCount; ++i)
        {
            starts.push_back(writer.GetCachedWriter().GetPosition());
            BenchRecord record = SampleRecord(i);
            record.Transfer(writer);
        }
        starts.push_back(writer.GetCachedWriter().GetPosition());
        writer.GetCachedWriter().CompleteWriting();

        BenchRecord record = SampleRecord(0);
        TypeTreeBuilder builder(0, tree, &record, static_cast<int32_t>(sizeof(record)));
        builder.BeginTransfer("Base", "BenchRecord", &record, kNoTransferMetaFlags);
        record.TransferNamingSpeed(builder, BenchRecord::kFormerSpeedName);
        builder.EndTransfer();
        renames.emplace(FieldNamePair{"BenchRecord", "speed"},
                        FieldRenameSet({BenchRecord::kFormerSpeedName}, FieldNameLess(), LabelAllocator<const char*>(MemoryLabel::Test)));
    }
};

const StoredRecords& GetStoredRecords()
{
    static const StoredRecords* stored = new StoredRecords();
    return *stored;
}

void CheckRecords(benchmark::State& state, const std::vector<BenchRecord>& records)
{
    const BenchRecord& last = records.back();
    if (last.id != kRecordCount - 1 || last.guid != (0x1234567800000000ull | (kRecordCount - 1)) || last.points.size() != 2 ||
        last.stats.mana != 50 || last.tag != "Pickup" || last.speed != 3.5f)
        state.SkipWithError("records were not read back");
}

// Fresh records for each pass, as a load makes them: the old ones are freed untimed, the new ones
// are made (and their strings and arrays allocated) inside the timed read.
void RenewRecords(benchmark::State& state, std::vector<BenchRecord>& records)
{
    state.PauseTiming();
    records.clear();
    records.shrink_to_fit();
    state.ResumeTiming();
    records.resize(kRecordCount);
}

void BM_StreamReaderRecords(benchmark::State& state)
{
    const StoredRecords& stored = GetStoredRecords();
    std::vector<BenchRecord> records;
    for (auto _ : state)
    {
        RenewRecords(state, records);
        MemoryCacheReader source(stored.bytes);
        StreamReader reader(0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, stored.bytes.size());
        for (BenchRecord& record : records)
            record.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(records.data());
    }
    CheckRecords(state, records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_StreamReaderRecords)->Unit(benchmark::kMillisecond);

// The same records read again every pass: after the first, their strings and arrays already have room.
void BM_StreamReaderRecordsReused(benchmark::State& state)
{
    const StoredRecords& stored = GetStoredRecords();
    std::vector<BenchRecord> records(kRecordCount);
    for (auto _ : state)
    {
        MemoryCacheReader source(stored.bytes);
        StreamReader reader(0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, stored.bytes.size());
        for (BenchRecord& record : records)
            record.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(records.data());
    }
    CheckRecords(state, records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_StreamReaderRecordsReused)->Unit(benchmark::kMillisecond);

// The same read from the buffer served as one block: no block switches at all.
void BM_StreamReaderRecordsOneBlock(benchmark::State& state)
{
    const StoredRecords& stored = GetStoredRecords();
    uint8_t* block = const_cast<uint8_t*>(stored.bytes.data());
    const size_t blockSize = (stored.bytes.size() + 3) & ~size_t(3);
    std::vector<BenchRecord> records;
    for (auto _ : state)
    {
        RenewRecords(state, records);
        MemoryCacherReadBlocks source(&block, stored.bytes.size(), blockSize);
        StreamReader reader(0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, stored.bytes.size());
        for (BenchRecord& record : records)
            record.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(records.data());
    }
    CheckRecords(state, records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_StreamReaderRecordsOneBlock)->Unit(benchmark::kMillisecond);

void ConvertingReadRecords(benchmark::State& state, bool ownLayoutReads)
{
    const StoredRecords& stored = GetStoredRecords();
    std::vector<BenchRecord> records;
    for (auto _ : state)
    {
        RenewRecords(state, records);
        MemoryCacheReader source(stored.bytes);
        for (size_t i = 0; i < records.size(); ++i)
        {
            const size_t size = stored.starts[i + 1] - stored.starts[i];
            ConvertingBinaryReader reader;
            reader.Init(stored.tree.Root(), stored.starts[i], size, 0, MemoryLabel::Test);
            reader.GetCachedReader().InitRead(source, stored.starts[i], size);
            reader.SetOwnLayoutReads(ownLayoutReads);
            reader.SetFieldRenameTable(&stored.renames);
            reader.TransferRoot(records[i], "BenchRecord");
            reader.GetCachedReader().End();
        }
        benchmark::DoNotOptimize(records.data());
    }
    CheckRecords(state, records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}

// The record's layout differs from the stored one in one field: the fields are located through the
// stored tree, the nested records (unchanged) read as plain streams.
void BM_ConvertingReaderRecords(benchmark::State& state)
{
    ConvertingReadRecords(state, true);
}
BENCHMARK(BM_ConvertingReaderRecords)->Unit(benchmark::kMillisecond);

// Every field located through the stored tree, the nested records' too.
void BM_ConvertingReaderRecordsFieldByField(benchmark::State& state)
{
    ConvertingReadRecords(state, false);
}
BENCHMARK(BM_ConvertingReaderRecordsFieldByField)->Unit(benchmark::kMillisecond);

// The floor of a read into fresh records: the same fresh records as the readers get, filled by
// copying each field straight from the bytes, without checks, blocks or per-field calls.
class RawFields
{
public:
    explicit RawFields(const uint8_t* base) : m_Base(base), m_At(base) {}

    template <class T>
    void Take(T& value)
    {
        std::memcpy(&value, m_At, sizeof(T));
        m_At += sizeof(T);
    }
    template <class T>
    void TakeArray(dynamic_array<T>& array)
    {
        uint32_t count = 0;
        Take(count);
        array.resize_uninitialized(count, true);
        std::memcpy(array.data(), m_At, count * sizeof(T));
        m_At += count * sizeof(T);
    }
    void TakeString(core::string& text)
    {
        uint32_t count = 0;
        Take(count);
        text.assign(reinterpret_cast<const char*>(m_At), count);
        m_At += count;
    }
    void Align() { m_At = m_Base + ((static_cast<size_t>(m_At - m_Base) + 3) & ~size_t(3)); }

private:
    const uint8_t* m_Base;
    const uint8_t* m_At;
};

void FillRecord(RawFields& in, BenchRecord& record)
{
    in.Take(record.id);
    in.Take(record.mask);
    in.Take(record.small);
    in.Take(record.smallUnsigned);
    in.Take(record.big);
    in.Take(record.weight);
    in.Take(record.precise);
    uint8_t enabled = 0;
    in.Take(enabled);
    record.enabled = enabled != 0;
    in.Align();
    in.TakeString(record.name);
    in.Align();
    in.TakeArray(record.indices);
    in.TakeArray(record.points);
    in.TakeArray(record.bytes);
    in.Align();
    in.Take(record.pose.px);
    in.Take(record.pose.py);
    in.Take(record.pose.pz);
    in.Take(record.pose.rx);
    in.Take(record.pose.ry);
    in.Take(record.pose.rz);
    in.Take(record.pose.rw);
    in.Take(record.layer);
    in.Align();
    in.Take(record.parent);
    in.Take(record.speed);
    in.TakeString(record.tag);
    in.Align();
    in.Take(record.stats.health);
    in.Take(record.stats.mana);
    in.Take(record.stats.regeneration);
    in.Take(record.guid);
    in.Take(record.version);
}

void BM_MemcpyFloorFreshRecords(benchmark::State& state)
{
    const StoredRecords& stored = GetStoredRecords();
    std::vector<BenchRecord> records;
    for (auto _ : state)
    {
        RenewRecords(state, records);
        RawFields in(stored.bytes.data());
        for (BenchRecord& record : records)
            FillRecord(in, record);
        benchmark::DoNotOptimize(records.data());
    }
    CheckRecords(state, records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_MemcpyFloorFreshRecords)->Unit(benchmark::kMillisecond);

// The floor of the reused read: the same records filled by plain copies every pass, nothing allocated.
void BM_MemcpyFloorReusedRecords(benchmark::State& state)
{
    const StoredRecords& stored = GetStoredRecords();
    std::vector<BenchRecord> records(kRecordCount);
    for (auto _ : state)
    {
        RawFields in(stored.bytes.data());
        for (BenchRecord& record : records)
            FillRecord(in, record);
        benchmark::DoNotOptimize(records.data());
    }
    CheckRecords(state, records);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_MemcpyFloorReusedRecords)->Unit(benchmark::kMillisecond);

// The bytes alone copied into an array of plain structs: no records made at all.
struct PlainRecord
{
    uint8_t bytes[64];
};

void BM_MemcpyFloorRecords(benchmark::State& state)
{
    const StoredRecords& stored = GetStoredRecords();
    std::vector<PlainRecord> plain(stored.bytes.size() / sizeof(PlainRecord) + 1);
    for (auto _ : state)
    {
        std::memcpy(plain.data(), stored.bytes.data(), stored.bytes.size());
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_MemcpyFloorRecords)->Unit(benchmark::kMillisecond);
} // namespace
