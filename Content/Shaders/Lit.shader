{
  "name": "Tavix/Lit/Color",
  "globals": ["_ShadowMapTexture", "_LightTexture0", "_LightBuffer", "_DeferredTargetTexel", "tavix_MetaVertexControl",
              "tavix_MetaFragmentControl", "tavix_OneOverOutputBoost", "tavix_MaxOutputValue", "tavix_UseLinearSpace"],
  "properties": [
    {"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 200,
      "passes": [
        {
          "name": "FORWARD",
          "tags": {"LightMode": "ForwardBase"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "keywords": ["", "VERTEXLIGHT_ON", "DIRECTIONAL", "DIRECTIONAL VERTEXLIGHT_ON",
                       "DIRECTIONAL SHADOWS_DEPTH", "DIRECTIONAL VERTEXLIGHT_ON SHADOWS_DEPTH",
                       "DIRECTIONAL SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES", "DIRECTIONAL VERTEXLIGHT_ON SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES",
                       "DIRECTIONAL SHADOWS_SCREEN", "DIRECTIONAL VERTEXLIGHT_ON SHADOWS_SCREEN"],
          "keywordCombinations": [["", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2"]],
          "program": "Lit.glsl"
        },
        {
          "name": "FORWARD_DELTA",
          "tags": {"LightMode": "ForwardAdd"},
          "state": {"zTest": "LEqual", "zWrite": "Off", "culling": "Back", "srcBlend": "One", "destBlend": "One", "srcBlendAlpha": "One", "destBlendAlpha": "One"},
          "keywords": ["POINT", "DIRECTIONAL", "SPOT", "SPOT SHADOWS_DEPTH", "POINT SHADOWS_CUBE"],
          "keywordCombinations": [["", "FOG_LINEAR", "FOG_EXP", "FOG_EXP2"]],
          "program": "LitAdd.glsl"
        },
        {
          "name": "SHADOWCASTER",
          "tags": {"LightMode": "ShadowCaster"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "keywords": ["", "SHADOWS_CUBE"],
          "program": "LitShadowCaster.glsl"
        },
        {
          "name": "DEFERRED",
          "tags": {"LightMode": "Deferred"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "keywords": ["", "TAVIX_HDR_ON"],
          "program": "LitDeferred.glsl"
        },
        {
          "name": "PREPASS",
          "tags": {"LightMode": "PrePassBase"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "program": "LitPrePassBase.glsl"
        },
        {
          "name": "PREPASS_FINAL",
          "tags": {"LightMode": "PrePassFinal"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "keywords": ["", "TAVIX_HDR_ON"],
          "program": "LitPrePassFinal.glsl"
        },
        {
          "name": "META",
          "tags": {"LightMode": "Meta"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "LitMeta.glsl"
        }
      ]
    }
  ]
}
