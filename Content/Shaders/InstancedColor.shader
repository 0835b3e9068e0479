{
  "name": "Tavix/Instanced/Color",
  "properties": [
    {"name": "_ColorArray", "description": "Colour of each instance", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 100,
      "passes": [
        {
          "name": "INSTANCED",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 4, "zWrite": 1, "culling": 2},
          "program": "InstancedColor.glsl"
        }
      ]
    }
  ]
}
