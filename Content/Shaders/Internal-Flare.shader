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
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "One", "destBlend": "One", "srcBlendAlpha": "One", "destBlendAlpha": "One"},
          "program": "Internal-Flare.glsl"
        }
      ]
    }
  ]
}
