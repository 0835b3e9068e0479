{
  "name": "Hidden/Effects/SeparableBlur",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_BlurParameters",
      "description": "Blur widths",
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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SeparableBlur0.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SeparableBlur1.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SeparableBlur2.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SeparableBlur3.glsl"
        },
        {
          "tags": {
            "LightMode": "Always"
          },
          "state": {
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "SeparableBlur4.glsl"
        }
      ]
    }
  ]
}
