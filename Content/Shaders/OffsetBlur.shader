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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "OffsetBlur.glsl"
        }
      ]
    }
  ]
}
