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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "EdgeBlend1.glsl"
        }
      ]
    }
  ]
}
