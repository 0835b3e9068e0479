{
  "name": "Hidden/Internal-Font",
  "properties": [
    {"name": "_MainTex", "description": "Font texture", "type": "Texture", "default": "white"},
    {"name": "_Color", "description": "Text colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10, "srcBlendAlpha": 5, "destBlendAlpha": 10},
          "program": "Font.glsl"
        }
      ]
    }
  ]
}
