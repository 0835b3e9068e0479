{
  "name": "Hidden/Internal-StencilWrite",
  "subShaders": [
    {
      "passes": [
        {
          "name": "STENCILWRITE",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "colMask": 0,
                    "stencilRef": 1, "stencilComp": "Always", "stencilPass": "Replace"},
          "program": "Internal-StencilWrite.glsl"
        }
      ]
    }
  ]
}
