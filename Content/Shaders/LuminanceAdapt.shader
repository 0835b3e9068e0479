{
  "name": "Hidden/Effects/LuminanceAdapt",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_CurrentTex",
      "description": "Measured",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_AdaptParams",
      "description": "Step and limits",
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
          "program": "LuminanceAdapt.glsl"
        }
      ]
    }
  ]
}
