{
  "name": "Hidden/Effects/AccumulationBlend",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_NewFrameShare",
      "description": "New frame share",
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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0,
            "srcBlend": 5,
            "destBlend": 10,
            "srcBlendAlpha": 5,
            "destBlendAlpha": 10
          },
          "program": "AccumulationBlend.glsl"
        }
      ]
    }
  ]
}
