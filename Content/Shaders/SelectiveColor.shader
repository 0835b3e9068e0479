{
  "name": "Hidden/Effects/SelectiveColor",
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
            "zTest": "Always",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SelectiveColor.glsl"
        }
      ]
    }
  ]
}
