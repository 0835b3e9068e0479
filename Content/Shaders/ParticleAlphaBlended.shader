{
  "name": "Tavix/Particles/AlphaBlended",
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
          "state": {"zTest": "LEqual", "zWrite": "Off", "culling": "Off", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha", "srcBlendAlpha": "SrcAlpha", "destBlendAlpha": "OneMinusSrcAlpha"},
          "program": "Particle.glsl"
        }
      ]
    }
  ]
}
