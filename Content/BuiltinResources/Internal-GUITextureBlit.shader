{
  "name": "Hidden/Internal-GUITextureBlit",
  "properties": [
    {"name": "_MainTex", "description": "Texture", "type": "Texture", "default": "white"}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True"},
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "Internal-GUITextureBlit.glsl"
        }
      ]
    }
  ]
}
