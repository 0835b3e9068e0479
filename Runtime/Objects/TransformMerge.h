#pragma once

class Transform;

// Moves what source holds in the hierarchy over to target, so that source can be removed and
// destroyed: target joins source's scene when they differ, takes source's place under its parent
// (or keeps its own parent), and adopts every child of source. With copyPose, target also takes
// source's local position, rotation and scale (a rect transform also its anchored position x and y).
// Used when a game object holds more than one transform. Main thread.
void MergeTransformInto(Transform& source, Transform& target, bool copyPose);
