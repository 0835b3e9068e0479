{
  "name": "Hidden/CubeBlend",
  "properties": [
    {"name": "_TexA", "description": "Cubemap A", "type": "Texture", "dimension": 4},
    {"name": "_TexB", "description": "Cubemap B", "type": "Texture", "dimension": 4},
    {"name": "_value", "description": "Blend", "type": "Float", "default": 0},
    {"name": "_Level", "description": "Mip level", "type": "Float", "default": 0}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "CubeBlend.glsl"
        }
      ]
    }
  ]
}
