{
  "name": "Fade/Tavix/Lit/Color",
  "globals": ["_ShadowMapTexture", "_LightTexture0"],
  "properties": [
    {"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent"},
      "lod": 200,
      "passes": [
        {
          "name": "FORWARD",
          "tags": {"LightMode": "ForwardBase"},
          "state": {"zTest": "LEqual", "zWrite": "Off", "culling": "Back", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha", "srcBlendAlpha": "SrcAlpha", "destBlendAlpha": "OneMinusSrcAlpha"},
          "keywords": ["", "VERTEXLIGHT_ON", "DIRECTIONAL", "DIRECTIONAL VERTEXLIGHT_ON",
                       "DIRECTIONAL SHADOWS_DEPTH", "DIRECTIONAL VERTEXLIGHT_ON SHADOWS_DEPTH",
                       "DIRECTIONAL SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES", "DIRECTIONAL VERTEXLIGHT_ON SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES",
                       "DIRECTIONAL SHADOWS_SCREEN", "DIRECTIONAL VERTEXLIGHT_ON SHADOWS_SCREEN"],
          "keywordCombinations": [["", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2"]],
          "program": "Lit.glsl"
        }
      ]
    }
  ]
}
