{
  "name": "Hidden/BlitCopyDepth",
  "properties": [
    {"name": "_MainTex", "description": "Depth texture", "type": "Texture", "default": "white"}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 1, "culling": 0},
          "program": "BlitCopyDepth.glsl"
        }
      ]
    }
  ]
}
