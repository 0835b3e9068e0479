{
  "name": "Hidden/Effects/Obscurance",
  "globals": [
    "_CameraDepthTexture",
    "_InverseProjection"
  ],
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_ObscuranceRandomTex",
      "description": "Random rotations",
      "type": "Texture",
      "default": "grey"
    },
    {
      "name": "_ObscuranceTex",
      "description": "Obscurance",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_ProjectionInfo",
      "description": "Projection info",
      "type": "Vector"
    },
    {
      "name": "_Radius",
      "description": "Radius",
      "type": "Float",
      "default": 0.2
    },
    {
      "name": "_RadiusSquared",
      "description": "Radius squared",
      "type": "Float",
      "default": 0.04
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
      "type": "Float",
      "default": 0.5
    },
    {
      "name": "_BlurFilterDistance",
      "description": "Blur distance",
      "type": "Float",
      "default": 1.25
    },
    {
      "name": "_Axis",
      "description": "Blur axis",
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
          "program": "Obscurance0.glsl"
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
          "program": "Obscurance1.glsl"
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
          "program": "Obscurance2.glsl"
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
          "program": "Obscurance3.glsl"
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
          "program": "Obscurance4.glsl"
        }
      ]
    }
  ]
}
