{
  "name": "Hidden/Effects/OffsetBlur",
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
          "program": "OffsetBlur.glsl"
        }
      ]
    }
  ]
}
