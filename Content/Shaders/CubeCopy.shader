{
  "name": "Hidden/CubeCopy",
  "properties": [
    {"name": "_MainTex", "description": "Cubemap", "type": "Texture", "dimension": 4},
    {"name": "_Level", "description": "Mip level", "type": "Float", "default": 0}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "CubeCopy.glsl"
        }
      ]
    }
  ]
}
