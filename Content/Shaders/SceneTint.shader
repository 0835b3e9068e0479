{
  "name": "Tavix/SceneTint",
  "properties": [
    {"name": "_Color", "description": "Base colour", "type": "Color", "default": [0.3, 0.3, 0.3, 1]},
    {"name": "_SecondColor", "description": "Second colour", "type": "Color", "default": [0, 0, 0, 1]},
    {"name": "_ThirdColor", "description": "Third colour", "type": "Color", "default": [0, 0, 0, 1]},
    {"name": "_TintX", "description": "Tint of faces along x", "type": "Color", "default": [1, 1, 1, 1]},
    {"name": "_TintY", "description": "Tint of faces along y", "type": "Color", "default": [1, 1, 1, 1]},
    {"name": "_TintZ", "description": "Tint of faces along z", "type": "Color", "default": [1, 1, 1, 1]},
    {"name": "_Value1", "description": "First value", "type": "Float", "default": -1},
    {"name": "_Value2", "description": "Second value", "type": "Float", "default": 1},
    {"name": "_Value3", "description": "Third value", "type": "Float", "default": 1}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 100,
      "passes": [
        {
          "name": "TINT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "program": "SceneTint.glsl"
        }
      ]
    }
  ]
}
