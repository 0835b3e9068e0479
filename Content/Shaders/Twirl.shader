{
  "name": "Hidden/Effects/Twirl",
  "properties": [
    {
      "name": "_MainTex",
      "description": "Picture",
      "type": "Texture",
      "default": "white"
    },
    {
      "name": "_CentreRadius",
      "description": "Centre and radii",
      "type": "Vector"
    },
    {
      "name": "_Angle",
      "description": "Angle",
      "type": "Float",
      "default": 0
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
          "program": "Swirl0.glsl"
        }
      ]
    }
  ]
}
