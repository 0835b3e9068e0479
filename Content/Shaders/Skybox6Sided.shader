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
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxFace0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxFace1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxFace2.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxFace3.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxFace4.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": "LEqual",
            "zWrite": "Off",
            "culling": "Off"
          },
          "program": "SkyboxFace5.glsl"
        }
      ]
    }
  ]
}
