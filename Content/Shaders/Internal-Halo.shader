{
  "name": "Hidden/Internal-Halo",
  "subShaders": [
    {
      "tags": {"Queue": "Transparent"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 4, "zWrite": 0, "culling": 0, "srcBlend": 1, "destBlend": 1, "srcBlendAlpha": 1, "destBlendAlpha": 1},
          "program": "Internal-Halo.glsl"
        }
      ]
    }
  ]
}
