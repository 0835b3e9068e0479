{
  "name": "Hidden/Internal-Clear",
  "properties": [
    {"name": "_Color", "description": "Clear colour", "type": "Color", "default": [0, 0, 0, 0]}
  ],
  "subShaders": [
    {
      "passes": [
        {"name": "CLEAR0", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "colMask": 0},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR1", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "colMask": 15},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR2", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "On", "culling": "Off", "colMask": 0},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR3", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "On", "culling": "Off", "colMask": 15},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR4", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "colMask": 0, "stencilRef": 0, "stencilComp": "Always", "stencilPass": "Replace"},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR5", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "Off", "culling": "Off", "colMask": 15, "stencilRef": 0, "stencilComp": "Always", "stencilPass": "Replace"},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR6", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "On", "culling": "Off", "colMask": 0, "stencilRef": 0, "stencilComp": "Always", "stencilPass": "Replace"},
         "program": "Internal-Clear.glsl"},
        {"name": "CLEAR7", "tags": {"LightMode": "Always"},
         "state": {"zTest": "Always", "zWrite": "On", "culling": "Off", "colMask": 15, "stencilRef": 0, "stencilComp": "Always", "stencilPass": "Replace"},
         "program": "Internal-Clear.glsl"}
      ]
    }
  ]
}
