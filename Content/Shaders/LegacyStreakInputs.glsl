// The legacy streaks' inputs, named for StreakBody.glsl (no saturation step).
uniform highp vec4 _LegacyOffsets;
uniform highp float _LegacyStretch;
uniform highp vec4 _StreakThreshold;
uniform mediump vec4 _StreakTint;
#define STREAK_OFFSETS _LegacyOffsets
#define STREAK_STRETCH _LegacyStretch
#define STREAK_THRESHOLD _StreakThreshold
#define STREAK_TINT _StreakTint
#define STREAK_SATURATION 1.0
