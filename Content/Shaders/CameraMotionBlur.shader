{
  "name": "Hidden/Effects/CameraMotionBlur",
  "globals": [
    "_CameraDepthTexture",
    "_ToPreviousViewProj",
    "_InverseViewProj",
    "_PreviousViewProj"
  ],
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_VelocityTex",
      "description": "Velocity",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_NeighbourMaxTex",
      "description": "Neighbourhood velocity",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_TileMaxTex",
      "description": "Tile velocity",
      "type": "Texture",
      "default": "black"
    },
    {
      "name": "_NoiseTex",
      "description": "Jitter noise",
      "type": "Texture",
      "default": "grey"
    },
    {
      "name": "_MaxVelocity",
      "description": "Max velocity",
      "type": "Float",
      "default": 8
    },
    {
      "name": "_MaxRadius",
      "description": "Max radius",
      "type": "Float",
      "default": 8
    },
    {
      "name": "_MinVelocity",
      "description": "Min velocity",
      "type": "Float",
      "default": 0.1
    },
    {
      "name": "_VelocityScale",
      "description": "Velocity scale",
      "type": "Float",
      "default": 0.375
    },
    {
      "name": "_Jitter",
      "description": "Jitter",
      "type": "Float",
      "default": 0.05
    },
    {
      "name": "_SoftZDistance",
      "description": "Soft depth",
      "type": "Float",
      "default": 0.005
    },
    {
      "name": "_DisplayVelocityScale",
      "description": "Velocity display",
      "type": "Float",
      "default": 1
    },
    {
      "name": "_BlurDirection",
      "description": "Blur direction",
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
          "program": "CameraMotionBlur0.glsl"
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
          "program": "CameraMotionBlur1.glsl"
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
          "program": "CameraMotionBlur2.glsl"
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
          "program": "CameraMotionBlur3.glsl"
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
          "program": "CameraMotionBlur4.glsl"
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
          "program": "CameraMotionBlur5.glsl"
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
          "program": "CameraMotionBlur6.glsl"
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
          "program": "CameraMotionBlur7.glsl"
        }
      ]
    }
  ]
}
