#pragma once

#include <cstdint>

struct JobBatch;

using JobFunc = void (*)(void* userData);
// Parallel-for element: called with the element index 0..count-1.
using JobForEachFunc = void (*)(void* userData, unsigned index);

// Scheduling flags: one batch type, optionally combined with kJobFlagNoDependency.
enum JobBatchType : int32_t
{
    kJobBatchQueued = 0,      // a worker releases the batch and fans its jobs out
    kJobBatchImmediate = 1,   // jobs go straight to the ready stack
    kJobBatchMainThread = 4,  // run only by the main thread
};
constexpr int kJobFlagNoDependency = 2;

struct JobListEntry
{
    JobFunc function;
    void* userData;
};

// Names one scheduled batch. Tags compare in 32 bits: a ticket whose batch has moved on (completed,
// recycled, reused) reads as completed. Plain value; copying it does not extend anything's life.
struct JobTicket
{
    JobTicket() : batch(nullptr), tag(0) {}
    JobTicket(JobBatch* b, uint32_t t) : batch(b), tag(t) {}

    bool IsEmpty() const { return batch == nullptr; }
    void Clear()
    {
        batch = nullptr;
        tag = 0;
    }

    JobBatch* batch;
    uint32_t tag;  // the batch's tag at scheduling + 2
};

// Ticket tags of real batches are even; an open job group keeps its record in the ticket under
// this odd tag until EndJobGroup.
constexpr uint32_t kJobGroupRecordTag = 1;

inline bool IsJobGroupRecord(const JobTicket& ticket)
{
    return ticket.batch != nullptr && ticket.tag == kJobGroupRecordTag;
}
