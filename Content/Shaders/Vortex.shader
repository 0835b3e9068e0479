{
  "name": "Hidden/Effects/Vortex",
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
            "zTest": 8,
            "zWrite": 0,
            "culling": 0
          },
          "program": "Swirl1.glsl"
        }
      ]
    }
  ]
}
