{
  "name": "Hidden/Effects/VelocityClear",
  "properties": [],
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
          "program": "VelocityClear.glsl"
        }
      ]
    }
  ]
}
