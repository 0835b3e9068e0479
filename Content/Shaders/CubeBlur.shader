{
  "name": "Hidden/CubeBlur",
  "properties": [
    {"name": "_MainTex", "description": "Cubemap", "type": "Texture", "dimension": 4},
    {"name": "_Level", "description": "Source mip level", "type": "Float", "default": 0},
    {"name": "_Texel", "description": "Texel size", "type": "Float", "default": 0.0625},
    {"name": "_Scale", "description": "Tap spacing", "type": "Float", "default": 1},
    {"name": "_Radius", "description": "Taps on each side", "type": "Float", "default": 3}
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off"},
          "program": "CubeBlur.glsl"
        }
      ]
    }
  ]
}
