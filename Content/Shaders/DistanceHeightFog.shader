{
  "name": "Hidden/Effects/DistanceHeightFog",
  "globals": [
    "_CameraDepthTexture",
    "_FrustumCorners"
  ],
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_CameraWorldPosition",
      "description": "Camera position",
      "type": "Vector"
    },
    {
      "name": "_HeightParameters",
      "description": "Height fog",
      "type": "Vector"
    },
    {
      "name": "_DistanceParameters",
      "description": "Distance fog",
      "type": "Vector"
    },
    {
      "name": "_SceneFogParameters",
      "description": "Scene fog",
      "type": "Vector"
    },
    {
      "name": "_SceneFogMode",
      "description": "Scene fog mode",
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
          "program": "DistanceHeightFog0.glsl"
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
          "program": "DistanceHeightFog1.glsl"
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
          "program": "DistanceHeightFog2.glsl"
        }
      ]
    }
  ]
}
