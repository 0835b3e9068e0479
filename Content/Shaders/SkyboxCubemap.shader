{
  "name": "Skybox/Cubemap",
  "properties": [
    {
      "name": "_Tint",
      "description": "Tint",
      "type": "Color",
      "default": [
        1,
        1,
        1,
        1
      ]
    },
    {
      "name": "_Tex",
      "description": "Cubemap",
      "type": "Texture",
      "default": "grey",
      "dimension": 4
    }
  ],
  "subShaders": [
    {
      "tags": {
        "Queue": "Background",
        "RenderType": "Background"
      },
      "passes": [
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxCubemap.glsl"
        }
      ]
    }
  ]
}
