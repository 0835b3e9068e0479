{
  "name": "Hidden/Effects/EdgeDetect",
  "globals": [
    "_CameraDepthTexture",
    "_CameraDepthNormalsTexture"
  ],
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_Sensitivity",
      "description": "Sensitivity",
      "type": "Vector"
    },
    {
      "name": "_BackgroundFade",
      "description": "Background fade",
      "type": "Float"
    },
    {
      "name": "_SampleDistance",
      "description": "Sample distance",
      "type": "Float"
    },
    {
      "name": "_BackgroundColour",
      "description": "Background",
      "type": "Vector"
    },
    {
      "name": "_EdgeExponent",
      "description": "Exponent",
      "type": "Float"
    },
    {
      "name": "_EdgeThreshold",
      "description": "Threshold",
      "type": "Float"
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
          "program": "EdgeDetect0.glsl"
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
          "program": "EdgeDetect1.glsl"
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
          "program": "EdgeDetect2.glsl"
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
          "program": "EdgeDetect3.glsl"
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
          "program": "EdgeDetect4.glsl"
        }
      ]
    }
  ]
}
