// The glow streaks' inputs, named for StreakBody.glsl.
uniform highp vec4 _BlurOffsets;
uniform highp float _StretchWidth;
uniform highp vec4 _Threshold;
uniform mediump vec4 _TintColor;
uniform mediump float _Saturation;
#define STREAK_OFFSETS _BlurOffsets
#define STREAK_STRETCH _StretchWidth
#define STREAK_THRESHOLD _Threshold
#define STREAK_TINT _TintColor
#define STREAK_SATURATION _Saturation
