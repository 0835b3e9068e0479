{
  "name": "Tavix/Unlit/Texture",
  "properties": [
    {"name": "_MainTex", "description": "Base (RGB) Alpha (A)", "type": "Texture", "default": "white", "dimension": 2},
    {"name": "_Color", "description": "Tint", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "fallback": "Tavix/Unlit/Color",
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 100,
      "passes": [
        {
          "name": "UNLIT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "keywordCombinations": [["", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2"]],
          "program": "UnlitTexture.glsl"
        }
      ]
    }
  ]
}
