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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off",
            "srcBlend": "One",
            "destBlend": "One",
            "srcBlendAlpha": "One",
            "destBlendAlpha": "One"
          },
          "program": "BloomBlend9.glsl"
        }
      ]
    }
  ]
}
