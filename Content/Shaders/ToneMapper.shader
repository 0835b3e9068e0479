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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off",
            "srcBlend": "SrcAlpha",
            "destBlend": "OneMinusSrcAlpha",
            "srcBlendAlpha": "SrcAlpha",
            "destBlendAlpha": "OneMinusSrcAlpha"
          },
          "program": "ToneMapper2.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper3.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper4.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper5.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper6.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper7.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper8.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper9.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "ToneMapper10.glsl"
        }
      ]
    }
  ]
}
