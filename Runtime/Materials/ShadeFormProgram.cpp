/*
 * Keeps the variants of one shader stage and finds the one that best fits a requested keyword set.
 * Program::GetSubProgram looks in a hash cache, then scores the variants, builds the winner's GPU
 * program on first use and caches the result. Keyword sets recorded as unsupported bar their
 * variants from later searches, and RemoveVariantsIn destroys the variants it is given sets for.
 * SubProgram holds the code until a GPU program is stored, and its parameter layout serves to
 * write property values. Program::m_Lock guards the cache and the unsupported list.
 */
#include "Runtime/Materials/ShadeFormProgram.h"

#include <algorithm>
#include <climits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"

namespace ShadeForm
{
namespace
{
// Must be a power of two: positions are masked with the size minus one. Growth by doubling keeps
// this true.
constexpr size_t kMinCacheBuckets = 32;

// Serialises the store step of GPU program creation (the layout copy is not atomic).
Mutex& GpuProgramStoreMutex()
{
    static Mutex mutex;
    return mutex;
}

bool IsAllOnes(const ShaderKeywordSet& keys)
{
    return (keys.words[0] & keys.words[1] & keys.words[2] & keys.words[3]) == ~uint64_t(0);
}

bool Contains(const dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& keys)
{
    return std::find(list.begin(), list.end(), keys) != list.end();
}
} // namespace

// --- SubProgram --------------------------------------------------------------------------------

SubProgram::SubProgram(const char* shaderName, int programType, const dynamic_array<uint8_t>& code,
                       std::vector<int32_t>* usedNames, const ShaderKeywordSet& keys)
    : m_Params(TAVIX_NEW(GpuProgramParamLayout, MemoryLabel::Shader)), m_Keywords(keys), m_ProgramType(programType),
      m_Code(MemoryLabel::Shader), m_Name(shaderName != nullptr ? shaderName : ""), m_UsedNames(usedNames)
{
    m_Code.assign(code.begin(), code.end());
}

SubProgram::~SubProgram()
{
    if (GpuProgram* program = m_GpuProgram.exchange(nullptr))
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().DestroyGpuProgram(program);
    }
    TAVIX_DELETE(m_Params, MemoryLabel::Shader);
}

bool SubProgram::IsUsable() const
{
    const GpuProgram* program = GetGpuProgram();
    return program != nullptr && program->IsSupported();
}

// 1. Nothing when the program exists.
// 2. The device builds one from the code; its output carries layout, channel mask and used names.
// 3. A supported program is named after the shader; either way it takes the channel bindings.
// 4. Stored unless another thread stored one first (then ours goes back to the device); the code is
//    kept after a failed creation so that nothing is lost.
void SubProgram::CreateGpuProgram()
{
    if (GetGpuProgram() != nullptr || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    CreateGpuProgramOutput output;
    output.shaderName = m_Name.c_str();
    const core::string source(reinterpret_cast<const char*>(m_Code.data()), m_Code.size());
    GpuProgram* program = device.CreateGpuProgram(m_ProgramType, source, output);
    if (program != nullptr && program->IsSupported())
        device.SetShaderProgramName(program, m_Name.c_str());

    Mutex::AutoLock lock(GpuProgramStoreMutex());
    if (GetGpuProgram() != nullptr)
    {
        if (program != nullptr)
            device.DestroyGpuProgram(program);
        return;
    }
    if (program == nullptr)
        return;
    if (const GpuProgramParamLayout* params = output.GetParams())
    {
        *m_Params = *params;
        if (m_UsedNames != nullptr)
        {
            // Keeps the list sorted and unique: adding 5 to {3, 9} gives {3, 5, 9}, and adding 9
            // again changes nothing.
            auto addName = [this](int32_t id) {
                auto at = std::lower_bound(m_UsedNames->begin(), m_UsedNames->end(), id);
                if (at == m_UsedNames->end() || *at != id)
                    m_UsedNames->insert(at, id);
            };
            for (const ValueParameter& p : params->m_ValueParams)
                addName(p.nameID);
            for (const GpuProgramParamLayout::TextureParameter& p : params->m_TextureParams)
                addName(p.nameID);
        }
    }
    if (const uint32_t* mask = output.GetChannelMask())
        m_ChannelInfo = static_cast<int32_t>(*mask);
    // Stored last and with release order, so that a thread loading the pointer with acquire also
    // sees the layout and channel mask written above.
    m_GpuProgram.store(program, std::memory_order_release);
    // Later calls end at the first test, so the code is not needed again. This includes a program
    // that is not supported: it is stored all the same, and IsUsable stays false.
    m_Code.clear_dealloc();
    m_Name.clear();
}

void SubProgram::AddVectorParam(const char* name, int index, int arraySize, int type, int dim, int constantBuffer,
                                std::vector<int32_t>* names)
{
    m_Params->AddVectorParam(name, index, arraySize, type, dim, constantBuffer, names);
}

void SubProgram::AddMatrixParam(const char* name, int index, int arraySize, int type, int rowCount, int constantBuffer,
                                std::vector<int32_t>* names)
{
    m_Params->AddMatrixParam(name, index, arraySize, type, rowCount, 4, constantBuffer, names);
}

int SubProgram::AddConstantBuffer(const char* name, int size, int bindIndex, int kind)
{
    return m_Params->AddConstantBuffer(name, size, bindIndex, kind == 1 ? kCBInstancing : kCBWrittenWithLayout);
}

void SubProgram::AddTextureParam(const char* name, int index, int samplerIndex, int dimension, std::vector<int32_t>* names)
{
    m_Params->AddTextureParam(name, index, samplerIndex, dimension, names);
}

void SubProgram::AddUAVParam(const char* name, int index, int originalIndex, std::vector<int32_t>* names)
{
    m_Params->AddUAVParam(name, index, originalIndex, names);
}

void SubProgram::AddBufferParam(const char* name, int index, std::vector<int32_t>* names)
{
    m_Params->AddBufferParam(name, index, names, -1, -1);
}

size_t SubProgram::GetTextureParamCount() const
{
    return m_Params->m_TextureParams.size();
}

size_t SubProgram::GetUAVParamCount() const
{
    return m_Params->m_UAVParams.size();
}

void SubProgram::FinishParams()
{
    m_Params->ComputeValueBufferSize();
}

// Uses the layout as it stands: the one built by the Add calls, until CreateGpuProgram replaces it
// with one from the device.
void SubProgram::WriteValues(const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                             dynamic_array<uint8_t>& out, DisplayListPatches* patches) const
{
    m_Params->WriteValues(material, context, out, nullptr, patches);
}

// Counts shared keywords and takes off 16 for each one the variant has beyond the request;
// requested keywords it lacks cost nothing. For a request {A, B, C}, {A, B} scores 2, the empty
// set 0 and {A, B, D} 2 - 16 = -14. Four 64-bit words limit the score to -4096 at worst, so
// INT32_MIN lies below every score.
int32_t KeywordMatchScore(const ShaderKeywordSet& requested, const ShaderKeywordSet& variant)
{
    int shared = 0;
    int extra = 0;
    for (int i = 0; i < 4; ++i)
    {
        shared += __builtin_popcountll(variant.words[i] & requested.words[i]);
        extra += __builtin_popcountll(variant.words[i] & ~requested.words[i]);
    }
    return shared - 16 * extra;
}

// --- Program -----------------------------------------------------------------------------------

Program::Program(int reserveCount, int stage)
    : ThreadSharedObject(MemoryLabel::Shader), m_Variants(MemoryLabel::DynamicArray), m_VariantKeywords(MemoryLabel::Shader),
      m_Cache(MemoryLabel::Shader), m_UnsupportedKeywords(MemoryLabel::Shader), m_Stage(stage)
{
    if (reserveCount > 0)
    {
        m_Variants.reserve(static_cast<size_t>(reserveCount));
        m_VariantKeywords.reserve(static_cast<size_t>(reserveCount));
    }
    // The table needs buckets before the first insertion, because growing it reads old[0].
    ResetCache();
}

Program::~Program()
{
    for (SubProgram* variant : m_Variants)
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().DestroySubProgram(variant);
        else
            DeleteShadeFormSubProgram(variant);
    }
}

// Takes ownership. A variant without a GPU program yet is accepted and judged later in
// GetSubProgram; one whose program is unsupported is destroyed at once and leaves only its
// keywords. The arrays are filled without m_Lock and the cache is not reset, so add variants
// before lookups begin.
void Program::AddSubProgram(SubProgram* subProgram)
{
    m_HasVariants = true;
    if (subProgram == nullptr)
        return;
    const GpuProgram* program = subProgram->GetGpuProgram();
    if (program == nullptr || program->IsSupported())
    {
        m_Variants.push_back(subProgram);
        m_VariantKeywords.push_back(subProgram->GetKeywords());
        return;
    }
    {
        SpinWriteLockScope lock(m_Lock);
        if (!Contains(m_UnsupportedKeywords, subProgram->GetKeywords()))
            m_UnsupportedKeywords.push_back(subProgram->GetKeywords());
    }
    if (IsGfxDevicePresent())
        GetGfxDevice().DestroySubProgram(subProgram);
    else
        DeleteShadeFormSubProgram(subProgram);
}

// Takes m_Lock itself, so call it with the lock released. Ties go to the lower index: for {A, B},
// the variants {A} and {B} both score 1 and the first is kept. The result is null if no variant is
// left that is not marked unsupported.
SubProgram* Program::FindBestMatchingSubProgram(const ShaderKeywordSet& keys) const
{
    SpinReadLockScope lock(m_Lock);
    int32_t bestScore = INT32_MIN;
    size_t best = m_Variants.size();
    for (size_t i = 0; i < m_VariantKeywords.size(); ++i)
    {
        const int32_t score = KeywordMatchScore(keys, m_VariantKeywords[i]);
        if (score > bestScore && !Contains(m_UnsupportedKeywords, m_VariantKeywords[i]))
        {
            bestScore = score;
            best = i;
        }
    }
    return best < m_Variants.size() ? m_Variants[best] : nullptr;
}

// The caller holds m_Lock. True with a null out is a valid answer: the cache also remembers that
// nothing matched.
bool Program::LookupCache(const ShaderKeywordSet& keys, uint32_t hash, SubProgram*& out) const
{
    const size_t mask = m_Cache.size() - 1;
    size_t at = hash & mask;
    for (size_t step = 1; step <= m_Cache.size(); ++step)
    {
        const CacheBucket& bucket = m_Cache[at];
        if (IsAllOnes(bucket.key))
            return false;
        if (bucket.hash == hash && bucket.key == keys)
        {
            out = bucket.value;
            return true;
        }
        // The growing step reaches each bucket once when the size is a power of two. Hash 37 in 32
        // buckets tries 5, 6, 8, 11 and so on.
        at = (at + step) & mask;
    }
    return false;
}

void Program::ResetCache()
{
    // Cleared before resizing so that all the buckets, not just added ones, are set to empty.
    m_Cache.clear();
    CacheBucket empty;
    empty.key.words[0] = empty.key.words[1] = empty.key.words[2] = empty.key.words[3] = ~uint64_t(0);
    empty.hash = 0;
    empty.value = nullptr;
    m_Cache.resize_initialized(kMinCacheBuckets, empty);
    m_CacheCount = 0;
}

// Under the write lock. The all-ones set is the table's empty marker and is never inserted.
void Program::InsertCache(const ShaderKeywordSet& keys, uint32_t hash, SubProgram* value)
{
    if (IsAllOnes(keys))
        return;
    // Another thread may have inserted the same keys between GetSubProgram's lookup and its write
    // lock; that entry stays.
    SubProgram* existing = nullptr;
    if (LookupCache(keys, hash, existing))
        return;
    // Keeps at least half the buckets empty, so that probing finds a gap and ends. With 32 buckets
    // 16 entries fit; the 17th gives 34 > 32 and the table grows to 64.
    if ((m_CacheCount + 1) * 2 > m_Cache.size())
    {
        dynamic_array<CacheBucket> old(std::move(m_Cache));
        m_Cache = dynamic_array<CacheBucket>(MemoryLabel::Shader);
        CacheBucket empty = old[0];
        empty.key.words[0] = empty.key.words[1] = empty.key.words[2] = empty.key.words[3] = ~uint64_t(0);
        m_Cache.resize_initialized(old.size() * 2, empty);
        m_CacheCount = 0;
        // Positions depend on the mask, so the entries are inserted anew with their stored hashes.
        // The doubled table holds them all, so these inner calls do not grow it again.
        for (const CacheBucket& bucket : old)
        {
            if (!IsAllOnes(bucket.key))
                InsertCache(bucket.key, bucket.hash, bucket.value);
        }
    }
    const size_t mask = m_Cache.size() - 1;
    size_t at = hash & mask;
    for (size_t step = 1; !IsAllOnes(m_Cache[at].key); ++step)
        at = (at + step) & mask;
    m_Cache[at] = CacheBucket{keys, hash, value};
    ++m_CacheCount;
}

// 1. No variants and no program id: nothing.
// 2. The exact-match cache.
// 3. The best match; its GPU program made on first use.
// 4. A variant the device cannot run is remembered as unsupported and returned uncached with status 2.
// 5. Otherwise cached (null too) and returned.
SubProgram* Program::GetSubProgram(const ShaderKeywordSet& keys, ShaderKeywordSet* rejectedKeys, int& status)
{
    status = kSubProgramUsable;
    if (m_GpuProgramID == -1 && m_Variants.empty())
        return nullptr;
    const uint32_t hash = keys.Hash();
    {
        // The read lock ends with this scope because the calls below take m_Lock themselves; a
        // write lock would wait for ever on a read lock held by the same thread.
        SpinReadLockScope lock(m_Lock);
        SubProgram* cached = nullptr;
        if (LookupCache(keys, hash, cached))
            return cached;
    }
    SubProgram* result = FindBestMatchingSubProgram(keys);
    if (result != nullptr)
    {
        result->CreateGpuProgram();
        if (!result->IsUsable())
        {
            // The requested set alone need not bar the variant, as the search checks the variants'
            // own sets. If {A, B} is requested and variant {A} is rejected, {A} is recorded only
            // when the caller passes rejectedKeys.
            AddUnsupportedKeywords(keys);
            if (rejectedKeys != nullptr)
            {
                AddUnsupportedKeywords(result->GetKeywords());
                *rejectedKeys = result->GetKeywords();
            }
            status = kSubProgramRejected;
            return result;
        }
    }
    SpinWriteLockScope lock(m_Lock);
    InsertCache(keys, hash, result);
    return result;
}

// Leaves the match cache alone: an entry made earlier is still returned until RemoveVariantsIn
// empties it.
void Program::AddUnsupportedKeywords(const ShaderKeywordSet& keys)
{
    SpinWriteLockScope lock(m_Lock);
    if (!Contains(m_UnsupportedKeywords, keys))
        m_UnsupportedKeywords.push_back(keys);
}

void Program::CopyUnsupportedKeywords(std::vector<ShaderKeywordSet>& out) const
{
    SpinReadLockScope lock(m_Lock);
    out.insert(out.end(), m_UnsupportedKeywords.begin(), m_UnsupportedKeywords.end());
}

// Compares whole sets, not scores, and takes no lock, so the variant list must not change
// meanwhile.
bool Program::HasVariantIn(const std::vector<ShaderKeywordSet>& list) const
{
    for (const ShaderKeywordSet& keys : m_VariantKeywords)
    {
        if (std::find(list.begin(), list.end(), keys) != list.end())
            return true;
    }
    return false;
}

void Program::RemoveVariantsIn(const std::vector<ShaderKeywordSet>& list)
{
    SpinWriteLockScope lock(m_Lock);
    // The buckets point to variants that may be destroyed below, so the cache is emptied under the
    // same lock.
    ResetCache();
    for (const ShaderKeywordSet& keys : list)
    {
        for (size_t i = 0; i < m_VariantKeywords.size();)
        {
            if (!(m_VariantKeywords[i] == keys))
            {
                ++i;
                continue;
            }
            if (m_Variants[i] != nullptr)
            {
                if (IsGfxDevicePresent())
                    GetGfxDevice().DestroySubProgram(m_Variants[i]);
                else
                    DeleteShadeFormSubProgram(m_Variants[i]);
            }
            // The last variant fills the gap and i stays, so that the moved one is tested too:
            // with X listed, [X, Y, X] becomes [X, Y] and then [Y]. The order may change, and with
            // it the winner of a tie.
            m_Variants[i] = m_Variants.back();
            m_VariantKeywords[i] = m_VariantKeywords.back();
            m_Variants.pop_back();
            m_VariantKeywords.pop_back();
        }
    }
}
} // namespace ShadeForm

// Program calls this to destroy a variant when no device is present. The variant must have been
// allocated under the same memory label.
void DeleteShadeFormSubProgram(ShadeForm::SubProgram* subProgram)
{
    TAVIX_DELETE(subProgram, MemoryLabel::Shader);
}
