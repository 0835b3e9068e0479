{
  "name": "Hidden/Effects/AddGlow",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_SecondTex",
      "description": "Unused picture",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float",
      "default": 1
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
            "srcBlend": 1,
            "destBlend": 1,
            "srcBlendAlpha": 1,
            "destBlendAlpha": 1
          },
          "program": "BloomBlend9.glsl"
        }
      ]
    }
  ]
}
