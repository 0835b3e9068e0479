{
  "name": "Hidden/Effects/ContrastStretch",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_AdaptTex",
      "description": "Adapted range",
      "type": "Texture",
      "default": "black"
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
          "program": "ContrastStretch.glsl"
        }
      ]
    }
  ]
}
