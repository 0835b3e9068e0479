{
  "name": "Hidden/Internal-CombineDepthNormals",
  "globals": ["_CameraDepthTexture", "_CameraNormalsTexture", "_CameraWorldToView"],
  "properties": [],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "Internal-CombineDepthNormals.glsl"
        }
      ]
    }
  ]
}
