{
  "name": "Hidden/InternalErrorShader",
  "subShaders": [
    {
      "passes": [
        {
          "name": "ERROR",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 4, "zWrite": 1, "culling": 0},
          "program": "Internal-ErrorShader.glsl"
        }
      ]
    }
  ]
}
