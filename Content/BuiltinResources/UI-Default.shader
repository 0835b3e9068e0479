{
  "name": "UI/Default",
  "properties": [
    {"name": "_MainTex", "description": "Sprite texture", "type": "Texture", "default": "white"},
    {"name": "_Color", "description": "Tint", "type": "Color", "default": [1, 1, 1, 1]},
    {"name": "_TextureSampleAdd", "description": "Added to alpha-only samples", "type": "Vector", "default": [0, 0, 0, 0]},
    {"name": "_UseClipRect", "description": "Clip to the rectangle", "type": "Float", "default": 0},
    {"name": "_ClipRect", "description": "Clip rectangle (xMin, yMin, xMax, yMax)", "type": "Vector", "default": [-32767, -32767, 32767, 32767]}
  ],
  "subShaders": [
    {
      "tags": {"Queue": "Transparent", "RenderType": "Transparent", "IgnoreProjector": "True", "PreviewType": "Plane"},
      "passes": [
        {
          "name": "DEFAULT",
          "tags": {"LightMode": "Always"},
          "state": {"zTest": "tavix_GUIZTestMode", "zWrite": 0, "culling": 0, "srcBlend": 5, "destBlend": 10, "srcBlendAlpha": 5, "destBlendAlpha": 10},
          "program": "UI-Default.glsl"
        }
      ]
    }
  ]
}
