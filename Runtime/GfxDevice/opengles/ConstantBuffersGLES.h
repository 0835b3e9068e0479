#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class DataBufferGLES;

// Shader constant buffers as CPU copies, uploaded into pooled GL buffers when they changed. A buffer the
// GPU may still read is swapped for a fresh one instead of being rewritten in place. Device thread only.
class ConstantBufferSetGLES
{
public:
    struct Entry
    {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        DataBufferGLES* buffer = nullptr;
        int16_t bindIndex = -1;
        bool dirty = false;
    };

    ConstantBufferSetGLES() = default;
    ~ConstantBufferSetGLES();
    ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
    ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

    // Frees the copies and hands every buffer back to the pool.
    void Clear();
    // Copies data (when given) into the buffer of (name id, size), making it on first use.
    void Update(int nameID, uint32_t size, const void* data);
    // The entry index of (name id, size), or -1; a non-negative bind index is stored.
    int FindAndSetBind(int nameID, int bindIndex, uint32_t size);
    void ResetBinds();
    // Writes bytes into an entry's copy; the entry turns dirty only when they differ.
    void SetBytes(int entryIndex, uint32_t offset, const void* data, uint32_t length);
    // Uploads the dirty entries and binds every entry that has a bind index.
    void UpdateAndBind();
    void RecordRender();

    size_t GetEntryCount() const { return m_Entries.size(); }
    const Entry& GetEntry(int index) const { return m_Entries[static_cast<size_t>(index)]; }

private:
    std::vector<uint32_t> m_Keys; // name id | size << 16
    std::vector<Entry> m_Entries;
};
