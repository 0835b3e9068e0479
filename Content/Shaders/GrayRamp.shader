{
  "name": "Hidden/Effects/GrayRamp",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_RampTex",
      "description": "Ramp",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_RampOffset",
      "description": "Ramp offset",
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
          "program": "GrayRamp.glsl"
        }
      ]
    }
  ]
}
