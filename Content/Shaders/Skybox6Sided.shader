{
  "name": "Skybox/6 Sided",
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
      "name": "_FrontTex",
      "description": "Front (+Z)",
      "type": "Texture",
      "default": "grey",
      "dimension": 2
    },
    {
      "name": "_BackTex",
      "description": "Back (-Z)",
      "type": "Texture",
      "default": "grey",
      "dimension": 2
    },
    {
      "name": "_LeftTex",
      "description": "Left (+X)",
      "type": "Texture",
      "default": "grey",
      "dimension": 2
    },
    {
      "name": "_RightTex",
      "description": "Right (-X)",
      "type": "Texture",
      "default": "grey",
      "dimension": 2
    },
    {
      "name": "_UpTex",
      "description": "Up (+Y)",
      "type": "Texture",
      "default": "grey",
      "dimension": 2
    },
    {
      "name": "_DownTex",
      "description": "Down (-Y)",
      "type": "Texture",
      "default": "grey",
      "dimension": 2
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
            "zTest": 4,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SkyboxFace0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 4,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SkyboxFace1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 4,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SkyboxFace2.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 4,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SkyboxFace3.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 4,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SkyboxFace4.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 4,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SkyboxFace5.glsl"
        }
      ]
    }
  ]
}
