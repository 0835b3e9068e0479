{
  "name": "Hidden/Effects/BloomBlend",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_SecondTex",
      "description": "Second picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float",
      "default": 0
    }
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBlend0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBlend1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBlend2.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBlend3.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBlend4.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBlend5.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BlitCopy.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0,
            "srcBlend": 0,
            "destBlend": 3,
            "srcBlendAlpha": 0,
            "destBlendAlpha": 3
          },
          "program": "BloomBlend7.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BlitCopy.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0,
            "srcBlend": 1,
            "destBlend": 1,
            "srcBlendAlpha": 1,
            "destBlendAlpha": 1
          },
          "program": "BloomBlend9.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0,
            "srcBlend": 1,
            "destBlend": 1,
            "srcBlendAlpha": 1,
            "destBlendAlpha": 1,
            "blendOp": 4,
            "blendOpAlpha": 4
          },
          "program": "BloomBlend10.glsl"
        }
      ]
    }
  ]
}
