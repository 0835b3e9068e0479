{
  "name": "Hidden/Effects/SelectiveColour",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_SelectiveSource",
      "description": "Replaced colour",
      "type": "Color"
    },
    {
      "name": "_SelectiveTarget",
      "description": "Replacement",
      "type": "Color"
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
          "program": "SelectiveColour.glsl"
        }
      ]
    }
  ]
}
