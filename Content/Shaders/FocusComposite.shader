{
  "name": "Hidden/Effects/FocusComposite",
  "globals": [
    "_CameraDepthTexture"
  ],
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_FgOverlapBg",
      "description": "Background defocus",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_TapMedium",
      "description": "Medium blur",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_FgDefocus",
      "description": "Foreground defocus",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_CurveParams",
      "description": "Curves",
      "type": "Vector"
    },
    {
      "name": "_InvRenderTargetSize",
      "description": "Target texel",
      "type": "Vector"
    },
    {
      "name": "_Threshold",
      "description": "Threshold",
      "type": "Vector"
    },
    {
      "name": "_ForegroundBlurExtrude",
      "description": "Foreground extrude",
      "type": "Float",
      "default": 1.15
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
          "program": "FocusComposite0.glsl"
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
          "program": "FocusComposite1.glsl"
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
          "program": "FocusComposite2.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off",
            "colMask": 1
          },
          "program": "FocusComposite3.glsl"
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
          "program": "FocusComposite4.glsl"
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
          "program": "FocusComposite5.glsl"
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
          "program": "FocusComposite6.glsl"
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
          "program": "FocusComposite7.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off",
            "srcBlend": "One",
            "destBlend": "One",
            "srcBlendAlpha": "Zero",
            "destBlendAlpha": "One"
          },
          "program": "FocusComposite8.glsl"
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
          "program": "FocusComposite9.glsl"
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
          "program": "FocusComposite10.glsl"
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
          "program": "FocusComposite11.glsl"
        }
      ]
    }
  ]
}
