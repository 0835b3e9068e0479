{
  "name": "Hidden/Effects/CreaseComposite",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_FullDepthTex",
      "description": "Depth",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_BlurredDepthTex",
      "description": "Blurred depth",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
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
          "program": "CreaseComposite.glsl"
        }
      ]
    }
  ]
}
