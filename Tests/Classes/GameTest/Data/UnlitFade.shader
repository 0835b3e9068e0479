{
  "name": "Tavix/Test/UnlitFade",
  "properties": [
    {"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent"},
      "lod": 100,
      "passes": [
        {
          "name": "UNLIT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 4, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10},
          "keywordCombinations": [["", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2"]],
          "program": "UnlitColor.glsl"
        }
      ]
    }
  ]
}
