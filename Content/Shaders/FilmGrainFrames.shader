{
  "name": "Hidden/Effects/FilmGrainFrames",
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
      "name": "_FrameIndex",
      "description": "Frame",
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
          "program": "FilmGrainFrames0.glsl"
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
          "program": "FilmGrainFrames1.glsl"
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
          "program": "FilmGrainFrames2.glsl"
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
          "program": "FilmGrainFrames3.glsl"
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
          "program": "FilmGrainFrames4.glsl"
        }
      ]
    }
  ]
}
