{
  "name": "Hidden/Effects/FocusBlur",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_TapLowBackground",
      "description": "Low background",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_TapMedium",
      "description": "Medium",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_TapHigh",
      "description": "High",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_LegacyOffsets",
      "description": "Offsets",
      "type": "Vector"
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
          "program": "FocusBlur0.glsl"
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
          "program": "FocusBlur1.glsl"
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
          "program": "FocusBlur2.glsl"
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
          "program": "FocusBlur3.glsl"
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
          "program": "FocusBlur4.glsl"
        }
      ]
    }
  ]
}
