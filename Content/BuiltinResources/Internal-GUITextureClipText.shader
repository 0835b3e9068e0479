{
  "name": "Hidden/Internal-GUITextureClipText",
  "properties": [
    {"name": "_MainTex", "description": "Texture", "type": "Texture", "default": "white"},
    {"name": "_GUIClipTexture", "description": "Clip fade (the GUI's clip texture)", "type": "Texture", "default": "white"},
    {"name": "_Color", "description": "Text colour", "type": "Color", "default": [1, 1, 1, 1]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha", "srcBlendAlpha": "SrcAlpha", "destBlendAlpha": "OneMinusSrcAlpha"},
          "program": "Internal-GUITextureClipText.glsl"
        }
      ]
    }
  ]
}
