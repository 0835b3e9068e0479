{
  "name": "Standard",
  "properties": [
    {"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]},
    {"name": "_MainTex", "description": "Albedo", "type": "Texture", "default": "white"}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 300,
      "passes": [
        {
          "name": "FORWARD",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "program": "Standard.glsl"
        }
      ]
    }
  ]
}
