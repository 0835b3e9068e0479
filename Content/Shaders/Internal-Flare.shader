{
  "name": "Hidden/Internal-Flare",
  "properties": [
    {"name": "_FlareTexture", "description": "Flare", "type": "Texture", "default": "black"}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": 1, "destBlend": 1, "srcBlendAlpha": 1, "destBlendAlpha": 1},
          "program": "Internal-Flare.glsl"
        }
      ]
    }
  ]
}
