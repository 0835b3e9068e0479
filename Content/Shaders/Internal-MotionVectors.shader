{
  "name": "Hidden/Internal-MotionVectors",
  "properties": [],
  "globals": ["_NonJitteredVP", "_PreviousVP", "_PreviousM", "_MotionVectorDepthBias", "_ForceNoMotion", "_CameraDepthTexture"],
  "subShaders": [
    {
      "passes": [
        {
          "name": "OBJECT",
          "tags": {"LightMode": "MotionVectors"},
          "state": {"zTest": 4, "zWrite": 0, "culling": 2},
          "program": "Internal-MotionVectorsObject.glsl"
        },
        {
          "name": "CAMERA",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 0, "culling": 0},
          "program": "Internal-MotionVectorsCamera.glsl"
        },
        {
          "name": "CAMERA_DEPTH",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 1, "culling": 0},
          "program": "Internal-MotionVectorsCamera.glsl"
        }
      ]
    }
  ]
}
