{
  "name": "Hidden/Internal-DepthNormalsTexture",
  "properties": [],
  "subShaders": [
    {
      "tags": {"RenderType": "Opaque"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 4, "zWrite": 1, "culling": 2},
          "program": "Internal-DepthNormalsTexture.glsl"
        }
      ]
    }
  ]
}
