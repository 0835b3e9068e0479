{
  "name": "Hidden/Effects/FocusBokeh",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Sprite",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_BokehSource",
      "description": "Bokeh source",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_AspectScale",
      "description": "Aspect scale",
      "type": "Vector"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float",
      "default": 0.15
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
            "srcBlendAlpha": 0,
            "destBlendAlpha": 1
          },
          "program": "FocusBokeh.glsl"
        }
      ]
    }
  ]
}
