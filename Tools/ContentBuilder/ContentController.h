#pragma once

#include <string>

#include "Tools/ContentBuilder/ContentObjects.h"

class AnimatorController;

// An AnimatorController's "controller" member: its parameters, layers and state machines by name,
// in place of the raw "m_Controller". Every id is the CRC-32 of its name or path, and every such
// text goes into the id table; the clips the states play (references) fill the clip list in order of
// first use; a leaf's duration scale is 1 / its child's "timeScale" (default 1). The constant is built on the controller's own allocator in the order a reader makes it,
// and its byte size becomes the controller's stored size, so a loaded controller lies in one block.
//
//   "parameters": [{"name", "type": "float"|"int"|"bool"|"trigger", "default"}]
//   "layers": [{"name", "weight", "blending": "override"|"additive", "mask": [{"path", "weight"}],
//               "ikPass", "syncedLayer": name, "syncedLayerAffectsTiming", "motions": {state: motion},
//               "stateMachine": {"defaultState", "states", "anyStateTransitions",
//                                "entryTransitions", "exitTransitions"}}]
//   state: {"name", "tag", "motion", "speed", "speedParameter", "mirrorParameter",
//           "cycleOffsetParameter", "cycleOffset", "mirror", "loop", "ikOnFeet", "writeDefaultValues",
//           "transitions"}
//   motion: {"clip": reference} or {"blendTree": {"type": "1D"|"simpleDirectional2D"|
//           "freeformDirectional2D"|"freeformCartesian2D"|"direct", "parameter", "parameterY",
//           "normalizedBlendValues", "children": [{"motion", "threshold", "position": [x, y],
//           "parameter", "cycleOffset", "mirror", "timeScale"}], and as stored: "magnitudes", "pairVectors",
//           "pairAverageMagnitudeInverses", "neighbours"}}
//   transition: {"to": state | "exit", "name", "conditions": [{"mode": "if"|"ifNot"|"greater"|
//           "less"|"equals"|"notEqual", "parameter", "threshold"}], "exitTime", "hasExitTime",
//           "duration", "fixedDuration", "offset", "interruptionSource": "none"|"source"|
//           "destination"|"sourceThenDestination"|"destinationThenSource", "orderedInterruption",
//           "canTransitionToSelf"}
//
// False with the member named in error for a wrong kind of value or an unknown parameter, state,
// layer or clip; the controller is then unchanged.
// objectOf answers the live object of an instance id that resolve gave.
using ContentObjectLookup = std::function<Object*(int32_t instanceID)>;
bool BuildContentController(AnimatorController& controller, const JsonValue& json, const ContentReferenceResolver& resolve,
                            const ContentObjectLookup& objectOf, std::string& error);
