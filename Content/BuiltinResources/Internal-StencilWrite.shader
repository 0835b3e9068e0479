{
  "name": "Hidden/Internal-StencilWrite",
  "subShaders": [
    {
      "passes": [
        {
          "name": "STENCILWRITE",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": 8, "zWrite": 0, "culling": 0, "colMask": 0,
                    "stencilRef": 1, "stencilComp": 8, "stencilPass": 2},
          "program": "Internal-StencilWrite.glsl"
        }
      ]
    }
  ]
}
