{
  "name": "Hidden/BlitCopy",
  "properties": [
    {"name": "_MainTex", "description": "Texture", "type": "Texture", "default": "white"}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 0, "culling": 0},
          "program": "BlitCopy.glsl"
        }
      ]
    }
  ]
}
