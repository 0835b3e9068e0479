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
          "state": {"zTest": "Always", "zWrite": "On", "culling": "Off"},
          "program": "BlitCopyDepth.glsl"
        }
      ]
    }
  ]
}
