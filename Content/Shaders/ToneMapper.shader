{
  "name": "Hidden/Effects/ToneMapper",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_Exposure",
      "description": "Exposure",
      "type": "Float",
      "default": 1
    },
    {
      "name": "_RangeScale",
      "description": "Range scale",
      "type": "Float",
      "default": 1
    },
    {
      "name": "_CurveTex",
      "description": "Curve",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_AdaptSpeed",
      "description": "Adaption speed",
      "type": "Float",
      "default": 1
    },
    {
      "name": "_ToneParameters",
      "description": "Key and white",
      "type": "Vector"
    },
    {
      "name": "_AdaptedLumTex",
      "description": "Adapted luminance",
      "type": "Texture",
      "default": "white"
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
          "program": "ToneMapper0.glsl"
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
          "program": "ToneMapper1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0,
            "srcBlend": 5,
            "destBlend": 10,
            "srcBlendAlpha": 5,
            "destBlendAlpha": 10
          },
          "program": "ToneMapper2.glsl"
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
          "program": "ToneMapper3.glsl"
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
          "program": "ToneMapper4.glsl"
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
          "program": "ToneMapper5.glsl"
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
          "program": "ToneMapper6.glsl"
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
          "program": "ToneMapper7.glsl"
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
          "program": "ToneMapper8.glsl"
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
          "program": "ToneMapper9.glsl"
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
          "program": "ToneMapper10.glsl"
        }
      ]
    }
  ]
}
