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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off",
            "srcBlend": "SrcAlpha",
            "destBlend": "OneMinusSrcAlpha",
            "srcBlendAlpha": "SrcAlpha",
            "destBlendAlpha": "OneMinusSrcAlpha"
          },
          "program": "AccumulationBlend.glsl"
        }
      ]
    }
  ]
}
