{
  "name": "Hidden/Effects/EdgeBlend1",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_EdgeThresholdMin",
      "description": "Least edge contrast",
      "type": "Float"
    },
    {
      "name": "_EdgeThreshold",
      "description": "Edge contrast",
      "type": "Float"
    },
    {
      "name": "_EdgeSharpness",
      "description": "Edge sharpness",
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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "EdgeBlend1.glsl"
        }
      ]
    }
  ]
}
