{
  "name": "Hidden/Internal-ScreenSpaceShadows",
  "globals": [
    "_CameraDepthTexture"
  ],
  "properties": [
    {
      "name": "_ShadowMapTexture",
      "description": "Shadow map",
      "type": "Texture",
      "default": "white",
      "dimension": 2
    }
  ],
  "subShaders": [
    {
      "passes": [
        {
          "name": "COLLECT",
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "keywords": [
            "",
            "SHADOWS_SPLIT_SPHERES"
          ],
          "program": "ScreenSpaceShadows.glsl"
        }
      ]
    },
    {
      "tags": {
        "ShadowmapFilter": "PCF_5x5"
      },
      "passes": [
        {
          "name": "COLLECT",
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "keywords": [
            "SHADOWS_SOFT",
            "SHADOWS_SOFT SHADOWS_SPLIT_SPHERES"
          ],
          "program": "ScreenSpaceShadows.glsl"
        }
      ]
    },
    {
      "tags": {
        "ShadowmapFilter": "HardShadow_FORCE_INV_PROJECTION_IN_PS"
      },
      "passes": [
        {
          "name": "COLLECT",
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "keywords": [
            "SHADOWS_INV_PROJECTION",
            "SHADOWS_INV_PROJECTION SHADOWS_SPLIT_SPHERES"
          ],
          "program": "ScreenSpaceShadows.glsl"
        }
      ]
    },
    {
      "tags": {
        "ShadowmapFilter": "PCF_5x5_FORCE_INV_PROJECTION_IN_PS"
      },
      "passes": [
        {
          "name": "COLLECT",
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "keywords": [
            "SHADOWS_SOFT SHADOWS_INV_PROJECTION",
            "SHADOWS_SOFT SHADOWS_INV_PROJECTION SHADOWS_SPLIT_SPHERES"
          ],
          "program": "ScreenSpaceShadows.glsl"
        }
      ]
    }
  ]
}
