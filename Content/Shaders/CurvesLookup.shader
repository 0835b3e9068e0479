{
  "name": "Hidden/Effects/CurvesLookup",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_RgbLookup",
      "description": "Responses",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_Saturation",
      "description": "Saturation",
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
          "program": "CurvesLookup.glsl"
        }
      ]
    }
  ]
}
