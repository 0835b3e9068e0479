{
  "name": "Hidden/Effects/GrainScratchColor",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_GrainTex",
      "description": "Grain",
      "type": "Texture",
      "default": "grey"
    },
    {
      "name": "_ScratchTex",
      "description": "Scratches",
      "type": "Texture",
      "default": "grey"
    },
    {
      "name": "_GrainOffsetScale",
      "description": "Grain offset and scale",
      "type": "Vector"
    },
    {
      "name": "_ScratchOffsetScale",
      "description": "Scratch offset and scale",
      "type": "Vector"
    },
    {
      "name": "_Intensity",
      "description": "Intensity",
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
          "program": "GrainScratchColor.glsl"
        }
      ]
    }
  ]
}
