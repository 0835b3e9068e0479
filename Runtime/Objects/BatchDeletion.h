#pragma once

#include <cstdint>

class Object;

// Batched object deletion: the main thread unregisters objects in batches of up to 256 under the
// object-creation lock and hands the pointers through a 1 MiB ring to the "BatchDeleteObjects"
// thread, which runs their destructors and frees them. A batch reserves its slots in the ring when
// it begins, so it must be committed before another batch begins.
struct DeletionBatch
{
    static constexpr int kMaxObjects = 256;

    int capacity = 0;
    int count = 0;
    Object** objects = nullptr;
};

// Engine start-up and shutdown; Stop frees every object queued before it.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Reserves slots for min(count, 256) objects, waiting while the worker has not freed enough room.
void BeginDeletionBatch(DeletionBatch& batch, int count);
// A persistent object forgets its file first, so a destroyed asset cannot load again. A full batch
// is committed and a new one of 256 begins.
void AddToDeletionBatch(Object* object, DeletionBatch& batch);
// Fires the destroy events and unregisters every object of the batch, then hands them to the worker.
void CommitDeletionBatch(DeletionBatch& batch);
// Deletes the live objects of the ids (ids of no live object are skipped; nothing is loaded). The
// persistence layer keeps the ids' file associations, so a later reference loads them again.
void DeleteObjectsByInstanceIDs(const int32_t* instanceIDs, int count);
