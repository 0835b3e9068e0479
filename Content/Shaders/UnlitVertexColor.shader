{
  "name": "Tavix/Unlit/VertexColor",
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 100,
      "passes": [
        {
          "name": "UNLIT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Off"},
          "program": "UnlitVertexColor.glsl"
        }
      ]
    }
  ]
}
