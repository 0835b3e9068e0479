{
  "name": "Hidden/Internal-DepthNormalsTexture",
  "properties": [],
  "subShaders": [
    {
      "tags": {"RenderType": "Opaque"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "program": "Internal-DepthNormalsTexture.glsl"
        }
      ]
    }
  ]
}
