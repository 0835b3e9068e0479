{
  "name": "Hidden/Effects/Vignette",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_VignetteTex",
      "description": "Blurred picture",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float",
      "default": 0
    },
    {
      "name": "_CornerBlur",
      "description": "Corner blur",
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
          "program": "Vignette.glsl"
        }
      ]
    }
  ]
}
