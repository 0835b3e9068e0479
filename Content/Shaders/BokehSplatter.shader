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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "BokehSplatter0.glsl"
        },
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
            "srcBlendAlpha": 0,
            "destBlendAlpha": 1
          },
          "program": "BokehSplatter1.glsl"
        },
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
            "srcBlendAlpha": 0,
            "destBlendAlpha": 1
          },
          "program": "BokehSplatter2.glsl"
        }
      ]
    }
  ]
}
