{
  "name": "Hidden/Effects/BokehSplatter",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Sprite",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_BlurredColor",
      "description": "Blurred picture",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_FgCocMask",
      "description": "Foreground mask",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_SpawnHeuristic",
      "description": "Spawn heuristic",
      "type": "Float",
      "default": 0.0875
    },
    {
      "name": "_BokehParams",
      "description": "Bokeh parameters",
      "type": "Vector"
    },
    {
      "name": "_Screen",
      "description": "Target texel",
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
          "program": "BokehSplatter0.glsl"
        },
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
            "srcBlendAlpha": "Zero",
            "destBlendAlpha": "One"
          },
          "program": "BokehSplatter1.glsl"
        },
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
            "srcBlendAlpha": "Zero",
            "destBlendAlpha": "One"
          },
          "program": "BokehSplatter2.glsl"
        }
      ]
    }
  ]
}
