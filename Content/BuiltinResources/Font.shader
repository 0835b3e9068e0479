{
  "name": "Hidden/Internal-Font",
  "properties": [
    {"name": "_MainTex", "description": "Font texture", "type": "Texture", "default": "white"},
    {"name": "_Color", "description": "Text colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha", "srcBlendAlpha": "SrcAlpha", "destBlendAlpha": "OneMinusSrcAlpha"},
          "program": "Font.glsl"
        }
      ]
    }
  ]
}
