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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "NeighbourBlend0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "NeighbourBlend1.glsl"
        }
      ]
    }
  ]
}
