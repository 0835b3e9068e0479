{
  "name": "Hidden/Effects/TextureOverlay",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_OverlayTex",
      "description": "Overlay",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float",
      "default": 0
    },
    {
      "name": "_UvTransform",
      "description": "Overlay coordinates",
      "type": "Vector"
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
          "program": "TextureOverlay0.glsl"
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
          "program": "TextureOverlay1.glsl"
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
          "program": "TextureOverlay2.glsl"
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
          "program": "TextureOverlay3.glsl"
        }
      ]
    }
  ]
}
