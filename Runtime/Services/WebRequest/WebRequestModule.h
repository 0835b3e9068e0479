#pragma once

struct ModuleCallbacks;
class JobSystem;

// The web request module: the job queue "TavixWebRequestJobs" on which web request work runs, made
// at the end of engine initialisation and destroyed at cleanup, and the per-frame delivery to
// script download handlers in player-loop slot 10. Main thread.

// Adds the module's initialisation and cleanup to the module lists.
void RegisterWebRequestModule(ModuleCallbacks& callbacks);
// Once: arranges for the queue to be made at the end of engine initialisation, and installs the
// update hook (it stays installed; with nothing to deliver it does nothing).
void InitializeWebRequestModule();
// When initialised: aborts running requests, destroys the queue, clears the request counter. A
// second call, or one before initialisation, does nothing.
void CleanupWebRequestModule();

namespace WebRequestJobQueue
{
// 16 workers named "Worker Thread" at normal priority; nothing when the queue exists.
void Create();
// The queue, or null before Create or after cleanup.
JobSystem* Get();
} // namespace WebRequestJobQueue

// Requests started since the last cleanup.
unsigned long GetWebRequestCounter();
void CountWebRequest();
