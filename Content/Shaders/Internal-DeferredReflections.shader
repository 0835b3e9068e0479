{
  "name": "Hidden/Internal-DeferredReflections",
  "globals": ["_CameraDepthTexture", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraClipToWorld", "_DeferredDepthToClip",
              "_DeferredTargetTexel", "_CameraReflectionsTexture"],
  "properties": [
    {"name": "_SrcBlend", "description": "Source blend", "type": "Float", "default": 1},
    {"name": "_DstBlend", "description": "Destination blend", "type": "Float", "default": 0},
    {"name": "_StencilNonBackground", "description": "Stencil mark of deferred pixels", "type": "Float", "default": 128}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "name": "PROBE",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "_SrcBlend", "destBlend": "_DstBlend",
                    "srcBlendAlpha": "_SrcBlend", "destBlendAlpha": "_DstBlend"},
          "program": "Internal-DeferredReflections.glsl"
        },
        {
          "name": "COMPOSITE",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "_SrcBlend", "destBlend": "_DstBlend",
                    "srcBlendAlpha": "_SrcBlend", "destBlendAlpha": "_DstBlend",
                    "stencilComp": "Equal", "stencilRef": "_StencilNonBackground",
                    "stencilReadMask": "_StencilNonBackground", "stencilWriteMask": 0},
          "keywords": ["", "TAVIX_HDR_ON"],
          "program": "Internal-DeferredReflectionsComposite.glsl"
        }
      ]
    }
  ]
}
