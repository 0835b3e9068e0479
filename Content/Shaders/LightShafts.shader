{
  "name": "Hidden/Effects/LightShafts",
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
      "name": "_SecondTex",
      "description": "Shafts",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_SkyboxTex",
      "description": "Sky",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_ShaftBlurRadius",
      "description": "Blur radius",
      "type": "Vector"
    },
    {
      "name": "_SunPosition",
      "description": "Sun position",
      "type": "Vector"
    },
    {
      "name": "_Threshold",
      "description": "Threshold",
      "type": "Vector"
    },
    {
      "name": "_SunColor",
      "description": "Sun colour",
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
          "program": "LightShafts0.glsl"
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
          "program": "LightShafts1.glsl"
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
          "program": "LightShafts2.glsl"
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
          "program": "LightShafts3.glsl"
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
          "program": "LightShafts4.glsl"
        }
      ]
    }
  ]
}
