{
  "name": "Hidden/Effects/CurvesDepthLookup",
  "globals": [
    "_CameraDepthTexture"
  ],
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
      "name": "_DepthLookup",
      "description": "Depth response",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_RgbDepthLookup",
      "description": "Far responses",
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
          "program": "CurvesDepthLookup.glsl"
        }
      ]
    }
  ]
}
