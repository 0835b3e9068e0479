{
  "name": "Hidden/Effects/VolumeLookup",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_LutTex",
      "description": "Volume",
      "type": "Texture",
      "dimension": 3
    },
    {
      "name": "_LutScale",
      "description": "Scale",
      "type": "Float"
    },
    {
      "name": "_LutOffset",
      "description": "Offset",
      "type": "Float"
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
          "program": "VolumeLookup0.glsl"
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
          "program": "VolumeLookup1.glsl"
        }
      ]
    }
  ]
}
