{
  "name": "Hidden/Effects/ChromaticAberration",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_ChromaticAberration",
      "description": "Channel shift",
      "type": "Float",
      "default": 0
    },
    {
      "name": "_AxialAberration",
      "description": "Axial shift",
      "type": "Float",
      "default": 0
    },
    {
      "name": "_BlurDistance",
      "description": "Axial range",
      "type": "Vector"
    },
    {
      "name": "_Luminance",
      "description": "Luminance weight",
      "type": "Float",
      "default": 1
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
          "program": "ChromaticAberration0.glsl"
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
          "program": "ChromaticAberration1.glsl"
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
          "program": "ChromaticAberration2.glsl"
        }
      ]
    }
  ]
}
