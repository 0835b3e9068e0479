{
  "name": "Hidden/Effects/LegacyStreak",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_LegacyOffsets",
      "description": "Offsets",
      "type": "Vector"
    },
    {
      "name": "_StreakThreshold",
      "description": "Threshold",
      "type": "Vector"
    },
    {
      "name": "_StreakTint",
      "description": "Tint",
      "type": "Vector"
    },
    {
      "name": "_LegacyStretch",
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
          "program": "LegacyStreak1.glsl"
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
          "program": "LegacyStreak2.glsl"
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
          "program": "LegacyStreak3.glsl"
        }
      ]
    }
  ]
}
