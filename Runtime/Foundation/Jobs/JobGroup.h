#pragma once

#include "Runtime/Foundation/Jobs/JobTicket.h"

// Several parallel-fors gathered under one ticket:
//   BeginJobGroup(ticket, n); ScheduleParallelForInGroup(ticket, ...) up to n times; EndJobGroup(ticket);
// Between Begin and End the ticket holds the group's record (TempJobAlloc, so end the group within
// the frame); EndJobGroup replaces it by a ticket that completes once every parallel-for has.
// Uses the global job system.
void BeginJobGroup(JobTicket& group, int capacity);
void ScheduleParallelForInGroup(JobTicket& group, JobForEachFunc function, void* userData, int count,
                                const JobTicket& dependsOn, JobFunc completion = nullptr, int flags = 0);
void EndJobGroup(JobTicket& group, int flags = 0);

// For a group that was never ended: waits for every parallel-for; with release set the record is
// freed and the ticket cleared.
void WaitForOpenJobGroup(JobTicket& group, bool release);
bool HasOpenJobGroupCompleted(const JobTicket& group);
