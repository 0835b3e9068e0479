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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0,
            "srcBlend": 1,
            "destBlend": 1,
            "srcBlendAlpha": 1,
            "destBlendAlpha": 1
          },
          "program": "FlareTint.glsl"
        }
      ]
    }
  ]
}
