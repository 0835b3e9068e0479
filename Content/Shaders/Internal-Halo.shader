{
  "name": "Hidden/Internal-Halo",
  "subShaders": [
    {
      "tags": {"Queue": "Transparent"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "Off", "culling": "Off", "srcBlend": "One", "destBlend": "One", "srcBlendAlpha": "One", "destBlendAlpha": "One"},
          "program": "Internal-Halo.glsl"
        }
      ]
    }
  ]
}
