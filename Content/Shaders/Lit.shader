{
  "name": "Tavix/Lit/Color",
  "properties": [
    {"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "lod": 200,
      "passes": [
        {
          "name": "FORWARD",
          "tags": {"LightMode": "ForwardBase"},
          "state": {"zTest": 4, "zWrite": 1, "culling": 2},
          "keywords": ["", "VERTEXLIGHT_ON", "DIRECTIONAL", "DIRECTIONAL VERTEXLIGHT_ON"],
          "program": "Lit.glsl"
        },
        {
          "name": "FORWARD_DELTA",
          "tags": {"LightMode": "ForwardAdd"},
          "state": {"zTest": 4, "zWrite": 0, "culling": 2, "srcBlend": 1, "destBlend": 1, "srcBlendAlpha": 1, "destBlendAlpha": 1},
          "keywords": ["POINT", "DIRECTIONAL", "SPOT"],
          "program": "LitAdd.glsl"
        }
      ]
    }
  ]
}
