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
          "state": {"zTest": 4, "zWrite": 1, "culling": 0},
          "program": "UnlitVertexColor.glsl"
        }
      ]
    }
  ]
}
