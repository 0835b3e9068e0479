{
  "name": "Hidden/Effects/FilmGrain",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_NoiseTex",
      "description": "Noise",
      "type": "Texture",
      "default": "grey"
    },
    {
      "name": "_ChannelIntensities",
      "description": "Channel intensities",
      "type": "Vector"
    },
    {
      "name": "_MidGrey",
      "description": "Mid grey",
      "type": "Vector"
    },
    {
      "name": "_GrainAmount",
      "description": "Amount",
      "type": "Vector"
    },
    {
      "name": "_NoiseTiling",
      "description": "Tiling",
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
            "culling": "Off"
          },
          "program": "FilmGrain0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "FilmGrain1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "FilmGrain2.glsl"
        }
      ]
    }
  ]
}
