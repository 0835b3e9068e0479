{
  "name": "Hidden/Internal-PrePassLighting",
  "globals": ["_CameraDepthTexture", "_CameraGBufferTexture0", "_CameraNormalsTexture", "_ShadowMapTexture", "_LightTexture0", "_CameraClipToWorld", "_DeferredDepthToClip", "_CameraWorldToView",
              "_DeferredTargetTexel"],
  "properties": [
    {"name": "_UseGBufferAlbedo", "description": "Light times albedo (0: the buffer holds light alone)", "type": "Float",
     "default": 0}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "name": "LIGHT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "DstColor", "destBlend": "Zero", "srcBlendAlpha": "DstColor", "destBlendAlpha": "Zero"},
          "keywords": ["POINT", "DIRECTIONAL", "SPOT", "SPOT SHADOWS_DEPTH", "POINT SHADOWS_CUBE", "DIRECTIONAL SHADOWS_DEPTH",
                       "DIRECTIONAL SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES", "DIRECTIONAL SHADOWS_SCREEN"],
          "program": "Internal-DeferredShading.glsl"
        },
        {
          "name": "LIGHT_HDR",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "One", "destBlend": "One", "srcBlendAlpha": "One", "destBlendAlpha": "One"},
          "keywords": ["POINT TAVIX_HDR_ON", "DIRECTIONAL TAVIX_HDR_ON", "SPOT TAVIX_HDR_ON", "SPOT SHADOWS_DEPTH TAVIX_HDR_ON",
                       "POINT SHADOWS_CUBE TAVIX_HDR_ON", "DIRECTIONAL SHADOWS_DEPTH TAVIX_HDR_ON",
                       "DIRECTIONAL SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES TAVIX_HDR_ON", "DIRECTIONAL SHADOWS_SCREEN TAVIX_HDR_ON"],
          "program": "Internal-DeferredShading.glsl"
        }
      ]
    }
  ]
}
