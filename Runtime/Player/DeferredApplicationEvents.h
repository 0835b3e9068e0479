#pragma once

// Display changes and the will-pause / will-resume notices reach the shell in system callbacks where
// script code must not run; the notifiers only raise a flag, and a player-loop hook (slot 28) turns
// the flags into script calls at a safe point of the next frame. Nothing is queued: several notices
// of one kind before a frame make one call. Main thread; plain flags.
void NoteDisplaysChanged();
void NoteWillPause();
void NoteWillResume();
// Displays first (TavixEngine.Display.FireDisplaysUpdated), then "OnApplicationPause" true for a
// will-pause, then false for a will-resume; each served flag is cleared.
void ProcessDeferredApplicationEvents();
