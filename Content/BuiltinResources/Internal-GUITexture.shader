{
  "name": "Hidden/Internal-GUITexture",
  "properties": [
    {"name": "_MainTex", "description": "Texture", "type": "Texture", "default": "white"}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha", "srcBlendAlpha": "SrcAlpha", "destBlendAlpha": "OneMinusSrcAlpha"},
          "program": "Internal-GUITexture.glsl"
        }
      ]
    }
  ]
}
