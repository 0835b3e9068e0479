{
  "name": "Hidden/Effects/BloomBright",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_Threshold",
      "description": "Threshold",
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
          "program": "BloomBright0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BloomBright1.glsl"
        }
      ]
    }
  ]
}
