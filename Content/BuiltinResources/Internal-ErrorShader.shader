{
  "name": "Hidden/InternalErrorShader",
  "subShaders": [
    {
      "passes": [
        {
          "name": "ERROR",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Off"},
          "program": "Internal-ErrorShader.glsl"
        }
      ]
    }
  ]
}
