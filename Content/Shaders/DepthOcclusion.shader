{
  "name": "Hidden/Effects/DepthOcclusion",
  "globals": [
    "_CameraDepthNormalsTexture"
  ],
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_OcclusionRandomTex",
      "description": "Random rotations",
      "type": "Texture",
      "default": "grey"
    },
    {
      "name": "_OcclusionTex",
      "description": "Occlusion",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_FarCorner",
      "description": "Far corner",
      "type": "Vector"
    },
    {
      "name": "_NoiseScale",
      "description": "Noise scale",
      "type": "Vector"
    },
    {
      "name": "_OcclusionParameters",
      "description": "Parameters",
      "type": "Vector"
    },
    {
      "name": "_TexelOffset",
      "description": "Blur step",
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
          "program": "DepthOcclusion0.glsl"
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
          "program": "DepthOcclusion1.glsl"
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
          "program": "DepthOcclusion2.glsl"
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
          "program": "DepthOcclusion3.glsl"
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
          "program": "DepthOcclusion4.glsl"
        }
      ]
    }
  ]
}
