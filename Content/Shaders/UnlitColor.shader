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
          "state": {"zTest": 4, "zWrite": 1, "culling": 2},
          "keywordCombinations": [["", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2"]],
          "program": "UnlitColor.glsl"
        }
      ]
    }
  ]
}
