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
          "state": {"zTest": 8, "zWrite": 0, "culling": 0},
          "program": "Internal-GUITextureBlit.glsl"
        }
      ]
    }
  ]
}
