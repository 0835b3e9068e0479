{
  "name": "Hidden/Effects/BloomBlur",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_BlurOffsets",
      "description": "Offsets",
      "type": "Vector"
    },
    {
      "name": "_Threshold",
      "description": "Threshold",
      "type": "Vector"
    },
    {
      "name": "_TintColor",
      "description": "Tint",
      "type": "Vector"
    },
    {
      "name": "_Saturation",
      "description": "Saturation",
      "type": "Float",
      "default": 1
    },
    {
      "name": "_StretchWidth",
      "description": "Stretch",
      "type": "Float",
      "default": 1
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
          "program": "BlitCopy.glsl"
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
          "program": "BloomBlur1.glsl"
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
          "program": "BloomBlur2.glsl"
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
          "program": "BloomBlur3.glsl"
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
          "program": "BloomBlur4.glsl"
        }
      ]
    }
  ]
}
