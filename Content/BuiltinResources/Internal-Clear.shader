{
  "name": "Hidden/Internal-Clear",
  "properties": [
    {"name": "_Color", "description": "Clear colour", "type": "Color", "default": [0, 0, 0, 0]}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "name": "CLEAR",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 1, "culling": 0},
          "program": "Internal-Clear.glsl"
        }
      ]
    }
  ]
}
