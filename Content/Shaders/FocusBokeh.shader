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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off",
            "srcBlend": "One",
            "destBlend": "One",
            "srcBlendAlpha": "Zero",
            "destBlendAlpha": "One"
          },
          "program": "FocusBokeh.glsl"
        }
      ]
    }
  ]
}
