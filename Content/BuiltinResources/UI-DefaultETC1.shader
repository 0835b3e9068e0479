{
  "name": "UI/DefaultETC1",
  "properties": [
    {"name": "_MainTex", "description": "Sprite texture", "type": "Texture", "default": "white"},
    {"name": "_AlphaTex", "description": "Alpha of a compressed main texture", "type": "Texture", "default": "white"},
    {"name": "_Color", "description": "Tint", "type": "Color", "default": [1, 1, 1, 1]},
    {"name": "_TextureSampleAdd", "description": "Added to alpha-only samples", "type": "Vector", "default": [0, 0, 0, 0]},
    {"name": "_UseClipRect", "description": "Clip to the rectangle", "type": "Float", "default": 0},
    {"name": "_ClipRect", "description": "Clip rectangle (xMin, yMin, xMax, yMax)", "type": "Vector", "default": [-32767, -32767, 32767, 32767]},
    {"name": "_StencilId", "description": "Stencil reference", "type": "Float", "default": 0},
    {"name": "_StencilPass", "description": "Stencil operation", "type": "Float", "default": 0},
    {"name": "_StencilCompare", "description": "Stencil comparison", "type": "Float", "default": 8},
    {"name": "_StencilReadMask", "description": "Stencil read mask", "type": "Float", "default": 255},
    {"name": "_StencilWriteMask", "description": "Stencil write mask", "type": "Float", "default": 255},
    {"name": "_ColorWriteMask", "description": "Colour write mask", "type": "Float", "default": 15},
    {"name": "_AlphaClip", "description": "Discard transparent pixels", "type": "Float", "default": 0}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True", "PreviewType": "Plane"},
      "passes": [
        {
          "name": "DEFAULT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "tavix_GUIZTestMode", "stencilRef": "_StencilId", "stencilPass": "_StencilPass",
                    "stencilComp": "_StencilCompare", "stencilReadMask": "_StencilReadMask",
                    "stencilWriteMask": "_StencilWriteMask", "colMask": "_ColorWriteMask", "zWrite": "Off", "culling": "Off", "srcBlend": "SrcAlpha", "destBlend": "OneMinusSrcAlpha", "srcBlendAlpha": "SrcAlpha", "destBlendAlpha": "OneMinusSrcAlpha"},
          "keywords": ["", "TAVIX_UI_ALPHA_CLIP"],
          "program": "UI-DefaultETC1.glsl"
        }
      ]
    }
  ]
}
