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
          "state": {"zTest": "LEqual", "zWrite": "Off", "culling": "Back"},
          "program": "Internal-MotionVectorsObject.glsl"
        },
        {
          "name": "CAMERA",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "Internal-MotionVectorsCamera.glsl"
        },
        {
          "name": "CAMERA_DEPTH",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "On", "culling": "Off"},
          "program": "Internal-MotionVectorsCamera.glsl"
        }
      ]
    }
  ]
}
