{
  "name": "Hidden/Effects/FlareTint",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_FlareColorA",
      "description": "Flare tint A",
      "type": "Vector"
    },
    {
      "name": "_FlareColorB",
      "description": "Flare tint B",
      "type": "Vector"
    },
    {
      "name": "_FlareColorC",
      "description": "Flare tint C",
      "type": "Vector"
    },
    {
      "name": "_FlareColorD",
      "description": "Flare tint D",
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
            "culling": "Off",
            "srcBlend": "One",
            "destBlend": "One",
            "srcBlendAlpha": "One",
            "destBlendAlpha": "One"
          },
          "program": "FlareTint.glsl"
        }
      ]
    }
  ]
}
