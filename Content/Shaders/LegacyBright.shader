{
  "name": "Hidden/Effects/LegacyBright",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_BrightThreshold",
      "description": "Threshold",
      "type": "Vector"
    },
    {
      "name": "_AlphaMask",
      "description": "Alpha mask",
      "type": "Float",
      "default": 0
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
          "program": "LegacyBright.glsl"
        }
      ]
    }
  ]
}
