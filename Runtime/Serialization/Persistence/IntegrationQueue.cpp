/*
 * Passes instance ids from the loading thread to the main thread, which integrates them in slices
 * bounded by time. QueueLoadedObjectForIntegration checks a read object's class and pushes its id
 * into a chain of ring blocks; IntegrateQueuedObjects peeks an id, has the persistent manager take
 * the object and then pops it. The two ends of the ring share no lock: release operations on
 * write, read and next publish bytes, freed space and new blocks to the other side's acquire
 * loads.
 */
#include "Runtime/Serialization/Persistence/IntegrationQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/Persistence/PendingUploadHooks.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"

namespace
{
// The smallest power of two not below value, as the ring masks need: 5 gives 8, 4096 stays 4096
// and 0 gives 1. The second condition stops at 0x80000000, where another shift would wrap to 0 and
// the loop would never end.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// Classes whose integration (uploads, decompression) is worth spreading over frames.
constexpr int kSlicedIntegrationClassIDs[] = {74 /* AnimationClip */, 27 /* Texture */, 43 /* Mesh */};
} // namespace

IntegrationRingQueue::IntegrationRingQueue(uint32_t recordSize, uint32_t firstBlockSize, MemoryLabel label)
    : m_RecordSize(recordSize), m_FirstBlockSize(NextPowerOfTwo(std::max(firstBlockSize, recordSize))), m_Label(label)
{
    m_Head = m_Tail = NewBlock(m_FirstBlockSize);
}

IntegrationRingQueue::~IntegrationRingQueue()
{
    FreeAll();
}

IntegrationRingQueue::Block* IntegrationRingQueue::NewBlock(uint32_t size)
{
    void* storage = TAVIX_MALLOC_ALIGNED(m_Label, sizeof(Block), 16);
    void* data = TAVIX_MALLOC_ALIGNED(m_Label, size, 16);
    if (storage == nullptr || data == nullptr)
    {
        TAVIX_FREE(m_Label, storage);
        TAVIX_FREE(m_Label, data);
        return nullptr;
    }
    Block* block = new (storage) Block;
    block->data = static_cast<uint8_t*>(data);
    block->size = size;
    block->read.store(0, std::memory_order_relaxed);
    block->write.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    m_Capacity.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void IntegrationRingQueue::LinkNewBlock()
{
    // Capacity covers the blocks still in the chain: 4096 adds a block of 4096, and the resulting
    // 8192 adds one of 8192 unless the consumer freed a block in between.
    Block* block = NewBlock(NextPowerOfTwo(m_Capacity.load(std::memory_order_relaxed)));
    if (block == nullptr)
        return; // the full tail makes the next push fail
    // The old tail is not touched after this store: the consumer may free it at once.
    Block* oldTail = m_Tail;
    m_Tail = block;
    oldTail->next.store(block, std::memory_order_release);
}

bool IntegrationRingQueue::Push(const void* record)
{
    if (m_Tail == nullptr)
    {
        m_Head = m_Tail = NewBlock(m_FirstBlockSize);
        if (m_Tail == nullptr)
            return false;
    }
    for (;;)
    {
        Block& block = *m_Tail;
        const uint32_t write = block.write.load(std::memory_order_relaxed);
        const uint32_t read = block.read.load(std::memory_order_acquire);
        // read and write run on without being reset; their masked values are the offsets. With
        // size 4096, write 5000 and read 4000, 1000 bytes are in use and 3096 free; the write
        // offset is 904, which leaves 3192 bytes before the ring end, so 3096 can be written in
        // one piece.
        const uint32_t free = block.size - (write - read);
        const uint32_t contiguous = std::min(block.size - (write & (block.size - 1)), free);
        const uint32_t used = m_Used.load(std::memory_order_relaxed);
        const uint32_t room = m_Limit > used ? m_Limit - used : 0;
        if (contiguous == 0 || room < m_RecordSize)
            return false;
        const bool wholeRecord = contiguous >= m_RecordSize;
        const uint32_t advance = wholeRecord ? m_RecordSize : contiguous;
        if (wholeRecord)
            std::memcpy(block.data + (write & (block.size - 1)), record, m_RecordSize);
        // Counted before the bytes are published, so the consumer's matching subtraction cannot
        // come first and wrap the unsigned total.
        m_Used.fetch_add(advance, std::memory_order_relaxed);
        block.write.fetch_add(advance, std::memory_order_release);
        // The block is now exactly full. Linking its successor at once gives the next push a fresh
        // tail and lets the consumer free this block after draining it.
        if (free == advance)
            LinkNewBlock();
        if (wholeRecord)
            return true;
        // The bytes up to the ring end were filler: retry at the start of the ring or the new block.
    }
}

void IntegrationRingQueue::AdvanceHead()
{
    Block* head = m_Head;
    // next is loaded before write: once a successor is seen, the producer has finished with this
    // block, so equal counters mean it is drained for good. In the opposite order, a record
    // written between the two loads could be freed unread.
    Block* next = head->next.load(std::memory_order_acquire);
    if (next == nullptr || head->read.load(std::memory_order_relaxed) != head->write.load(std::memory_order_acquire))
        return;
    m_Capacity.fetch_sub(head->size, std::memory_order_relaxed);
    m_Head = next;
    TAVIX_FREE(m_Label, head->data);
    head->~Block();
    TAVIX_FREE(m_Label, head);
}

const void* IntegrationRingQueue::Peek()
{
    while (m_Head != nullptr)
    {
        Block& block = *m_Head;
        const uint32_t read = block.read.load(std::memory_order_relaxed);
        const uint32_t write = block.write.load(std::memory_order_acquire);
        const uint32_t readable = std::min(block.size - (read & (block.size - 1)), write - read);
        if (readable >= m_RecordSize)
            return block.data + (read & (block.size - 1));
        if (readable == 0)
        {
            Block* before = m_Head;
            AdvanceHead();
            if (m_Head == before)
                return nullptr;
            continue;
        }
        // Filler the producer left at the ring end.
        block.read.fetch_add(readable, std::memory_order_release);
        m_Used.fetch_sub(readable, std::memory_order_relaxed);
    }
    return nullptr;
}

// Needs a preceding Peek that answered a record. The pointer Peek gave is invalid afterwards,
// because AdvanceHead may free its block.
void IntegrationRingQueue::Pop()
{
    Block& block = *m_Head;
    block.read.fetch_add(m_RecordSize, std::memory_order_release);
    m_Used.fetch_sub(m_RecordSize, std::memory_order_relaxed);
    AdvanceHead();
}

// Belongs to the consumer like Peek, which may skip filler and free drained blocks on the way.
bool IntegrationRingQueue::IsEmpty()
{
    return Peek() == nullptr;
}

void IntegrationRingQueue::FreeAll()
{
    Block* block = m_Head;
    // Head and tail are cleared first, so a second call finds nothing to free.
    m_Head = m_Tail = nullptr;
    while (block != nullptr)
    {
        Block* next = block->next.load(std::memory_order_relaxed);
        TAVIX_FREE(m_Label, block->data);
        block->~Block();
        TAVIX_FREE(m_Label, block);
        block = next;
    }
    m_Capacity.store(0, std::memory_order_relaxed);
    m_Used.store(0, std::memory_order_relaxed);
}

// Ids are four bytes, so the first block takes 1024 of them and, since 4 divides the block size,
// no filler arises.
IntegrationQueue::IntegrationQueue() : m_Objects(sizeof(int32_t), 4096, MemoryLabel::Serialization)
{
}

void IntegrationQueue::QueueLoadedObjectForIntegration(Object* object, void* integrationQueue)
{
    if (object == nullptr || integrationQueue == nullptr)
        return;
    IntegrationQueue& queue = *static_cast<IntegrationQueue*>(integrationQueue);
    if (queue.IsSlicedType(object->GetRuntimeTypeIndex()))
        queue.PushObject(object->GetInstanceID());
}

// Looks in a small cache that is overwritten in turn: the fifth distinct class replaces the first.
// Negative answers are kept too, which spares the base class checks for classes that are not
// queued.
bool IntegrationQueue::IsSlicedType(uint32_t runtimeTypeIndex)
{
    for (int i = 0; i < kKnownTypeCount; ++i)
    {
        if (m_KnownTypes[i] == runtimeTypeIndex)
            return m_KnownSliced[i];
    }
    bool sliced = false;
    for (int classID : kSlicedIntegrationClassIDs)
    {
        const TypeRecord* type = Object::TypeRecordForClassID(classID);
        if (type != nullptr && IsDerivedFromRuntimeIndex(runtimeTypeIndex, type))
        {
            sliced = true;
            break;
        }
    }
    m_KnownTypes[m_NextKnown] = runtimeTypeIndex;
    m_KnownSliced[m_NextKnown] = sliced;
    m_NextKnown = (m_NextKnown + 1) % kKnownTypeCount;
    return sliced;
}

bool IntegrationQueue::IntegrateQueuedObjects(int timeLimitMs)
{
    if (m_Objects.IsEmpty())
        return true;
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager == nullptr)
        return false;
    // In this mode timeLimitMs is ignored and the whole backlog is taken in one call.
    if (IsLoadingBoundByWork())
    {
        while (const void* record = m_Objects.Peek())
        {
            int32_t instanceID;
            std::memcpy(&instanceID, record, sizeof(instanceID));
            manager->TakeCompletedObjectOnceUploaded(instanceID);
            m_Objects.Pop();
        }
        return true;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(timeLimitMs);
    const PendingUploadHooks* uploads = GetPendingUploadHooks();
    // The time is checked before each object, so a slow one can overrun the limit, and a limit of
    // 0 integrates nothing.
    while (std::chrono::steady_clock::now() - start < limit)
    {
        // Streamed textures move on while their objects wait for integration.
        if (uploads != nullptr)
            uploads->updateUploads();
        const void* record = m_Objects.Peek();
        if (record == nullptr)
            break;
        int32_t instanceID;
        std::memcpy(&instanceID, record, sizeof(instanceID));
        Object* taken = nullptr;
        // The loading thread holds the lock while it reads: integrate next frame instead of waiting.
        if (!manager->TryTakeCompletedObject(instanceID, taken))
            return false;
        // Popped only after a successful take: when the lock was busy, the id stays at the head
        // for the next call.
        m_Objects.Pop();
    }
    return m_Objects.IsEmpty();
}
