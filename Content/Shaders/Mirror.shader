{
  "name": "Tavix/Reflective/Mirror",
  "properties": [
    {"name": "_ReflectColor", "description": "Reflection tint", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Geometry", "RenderType": "Opaque"},
      "passes": [
        {
          "name": "FORWARD",
          "tags": {"LightMode": "ForwardBase"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "program": "Mirror.glsl"
        },
        {
          "name": "DEFERRED",
          "tags": {"LightMode": "Deferred"},
          "state": {"zTest": "LEqual", "zWrite": "On", "culling": "Back"},
          "keywords": ["", "TAVIX_HDR_ON"],
          "program": "MirrorDeferred.glsl"
        }
      ]
    }
  ]
}
