{
  "name": "Hidden/Effects/UnsharpComposite",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_BlurredTex",
      "description": "Blurred",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float"
    },
    {
      "name": "_BrightThreshold",
      "description": "Threshold",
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
          "program": "UnsharpComposite.glsl"
        }
      ]
    }
  ]
}
