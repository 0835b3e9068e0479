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
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "BlitCopy.glsl"
        }
      ]
    }
  ]
}
