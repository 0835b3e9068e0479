{
  "name": "Tavix/Particles/Additive",
  "properties": [
    {"name": "_MainTex", "description": "Particle Texture", "type": "Texture", "default": "white", "dimension": 2}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True"},
      "lod": 100,
      "passes": [
        {
          "name": "PARTICLE",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 4, "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 1, "srcBlendAlpha": 5, "destBlendAlpha": 1},
          "program": "Particle.glsl"
        }
      ]
    }
  ]
}
