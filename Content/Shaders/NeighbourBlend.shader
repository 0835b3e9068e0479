{
  "name": "Hidden/Effects/NeighbourBlend",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_NeighbourOffsetScale",
      "description": "Tap reach",
      "type": "Float"
    },
    {
      "name": "_NeighbourBlendStrength",
      "description": "Blend strength",
      "type": "Float"
    }
  ],
  "subShaders": [
    {
      "passes": [
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "NeighbourBlend0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "NeighbourBlend1.glsl"
        }
      ]
    }
  ]
}
