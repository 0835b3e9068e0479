{
  "name": "Hidden/Internal-CombineDepthNormals",
  "globals": ["_CameraDepthTexture", "_CameraNormalsTexture", "_CameraWorldToView"],
  "properties": [],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 0, "culling": 0},
          "program": "Internal-CombineDepthNormals.glsl"
        }
      ]
    }
  ]
}
