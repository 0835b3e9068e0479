{
  "name": "Hidden/Internal-DeferredShading",
  "globals": ["_CameraDepthTexture", "_CameraGBufferTexture0", "_CameraNormalsTexture", "_ShadowMapTexture", "_LightTexture0",
              "_LightBuffer", "_CameraClipToWorld", "_DeferredDepthToClip", "_CameraWorldToView", "_DeferredTargetTexel"],
  "properties": [
    {"name": "_SrcBlend", "description": "Source blend", "type": "Float", "default": 1},
    {"name": "_DstBlend", "description": "Destination blend", "type": "Float", "default": 1},
    {"name": "_UseGBufferAlbedo", "description": "Light times albedo", "type": "Float", "default": 1},
    {"name": "_StencilNonBackground", "description": "Stencil mark of deferred pixels", "type": "Float", "default": 128},
    {"name": "_MainTex", "description": "Light buffer", "type": "Texture", "default": "white"}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "name": "LIGHT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "_SrcBlend", "destBlend": "_DstBlend",
                    "srcBlendAlpha": "_SrcBlend", "destBlendAlpha": "_DstBlend"},
          "keywords": ["POINT", "DIRECTIONAL", "SPOT", "SPOT SHADOWS_DEPTH", "POINT SHADOWS_CUBE", "DIRECTIONAL SHADOWS_DEPTH",
                       "DIRECTIONAL SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES", "DIRECTIONAL SHADOWS_SCREEN"],
          "keywordCombinations": [["", "TAVIX_HDR_ON"]],
          "program": "Internal-DeferredShading.glsl"
        },
        {
          "name": "FINAL",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "stencilComp": "Equal", "stencilRef": "_StencilNonBackground",
                    "stencilReadMask": "_StencilNonBackground", "stencilWriteMask": 0},
          "program": "Internal-DeferredFinal.glsl"
        }
      ]
    }
  ]
}
