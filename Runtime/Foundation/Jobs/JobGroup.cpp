/*
 * Gathers parallel-fors under one ticket by letting the ticket's batch pointer refer to a record
 * of tickets while the group is open. BeginJobGroup allocates the record,
 * ScheduleParallelForInGroup fills its next slot, and EndJobGroup swaps it for the ticket of a
 * FinishJobGroup job, which waits for the remaining slots and frees the record.
 */
#include "Runtime/Foundation/Jobs/JobGroup.h"

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
struct JobGroupRecord
{
    // The last member runs on past its declared size, so header and tickets share one allocation
    // and one free.
    int capacity;
    int count;
    int closed;
    JobTicket tickets[1];  // capacity entries
};

JobGroupRecord* RecordOf(const JobTicket& group)
{
    return IsJobGroupRecord(group) ? reinterpret_cast<JobGroupRecord*>(group.batch) : nullptr;
}

void WaitForRecordedTickets(JobGroupRecord* record, int first)
{
    for (int i = first; i < record->count; ++i)
        WaitForJobsKeepTicket(record->tickets[i]);
}

void FreeRecord(JobGroupRecord* record)
{
    MemFree(record, MemoryLabel::TempJobAlloc);
}

// Runs after the first parallel-for of the group.
void FinishJobGroup(void* userData)
{
    JobGroupRecord* record = static_cast<JobGroupRecord*>(userData);
    // Slot 0 was this job's dependency and is complete by now, so the wait starts at slot 1.
    WaitForRecordedTickets(record, 1);
    FreeRecord(record);
}
}

void BeginJobGroup(JobTicket& group, int capacity)
{
    WaitForJobs(group);
    if (capacity < 1)
        return;
    // The struct already contains one ticket: a capacity of 4 adds room for 3 more. The check for
    // capacity below 1 keeps the subtraction from wrapping.
    const size_t size = sizeof(JobGroupRecord) + sizeof(JobTicket) * (static_cast<size_t>(capacity) - 1);
    void* storage = MemAlloc(size, 16, MemoryLabel::TempJobAlloc, kAllocateOptionNone, "", __LINE__);
    if (storage == nullptr)
        return;
    JobGroupRecord* record = static_cast<JobGroupRecord*>(storage);
    record->capacity = capacity;
    record->count = 0;
    record->closed = 0;
    for (int i = 0; i < capacity; ++i)
        new (&record->tickets[i]) JobTicket();
    group = JobTicket(reinterpret_cast<JobBatch*>(record), kJobGroupRecordTag);
}

void ScheduleParallelForInGroup(JobTicket& group, JobForEachFunc function, void* userData, int count,
                                const JobTicket& dependsOn, JobFunc completion, int flags)
{
    JobGroupRecord* record = RecordOf(group);
    if (record == nullptr || record->closed != 0 || record->count >= record->capacity)
    {
        // The work still happens, and is complete before the group's ticket can be.
        ErrorString("ScheduleParallelForInGroup: the job group is not open or is full; the jobs ran at once");
        JobTicket ticket;
        ScheduleParallelForAfter(ticket, function, userData, count, dependsOn, completion, flags);
        WaitForJobs(ticket);
        return;
    }
    // The slot's own ticket receives the work; count rises afterwards, so the waiting loops cover
    // filled slots only.
    ScheduleParallelForAfter(record->tickets[record->count], function, userData, count, dependsOn, completion, flags);
    ++record->count;
}

void EndJobGroup(JobTicket& group, int flags)
{
    JobGroupRecord* record = RecordOf(group);
    if (record == nullptr)
        return;  // BeginJobGroup with no capacity: nothing was grouped
    // From here only the local pointer refers to the record; the ticket is free to receive the
    // finishing job.
    group.Clear();
    record->closed = 1;
    if (record->count == 0)
    {
        ErrorString("EndJobGroup: no parallel-for was added to the job group");
        FreeRecord(record);
        return;
    }
    // Copied out of the record, since the finishing job may free the record before
    // ScheduleJobAfter is done with its dependency.
    const JobTicket first = record->tickets[0];
    ScheduleJobAfter(group, FinishJobGroup, record, first, flags);
}

void WaitForOpenJobGroup(JobTicket& group, bool release)
{
    JobGroupRecord* record = RecordOf(group);
    if (record == nullptr)
        return;
    // No finishing job exists for an open group, so slot 0 has to be waited for as well.
    WaitForRecordedTickets(record, 0);
    if (!release)
        return;
    FreeRecord(record);
    group.Clear();
}

bool HasOpenJobGroupCompleted(const JobTicket& group)
{
    JobGroupRecord* record = RecordOf(group);
    if (record == nullptr)
        return true;
    for (int i = 0; i < record->count; ++i)
    {
        if (!HasJobCompleted(record->tickets[i]))
            return false;
    }
    return true;
}
