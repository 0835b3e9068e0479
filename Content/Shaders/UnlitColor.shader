{
  "name": "Tavix/Unlit/Color",
  "properties": [
    {"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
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
          "program": "UnlitColor.glsl"
        }
      ]
    }
  ]
}
