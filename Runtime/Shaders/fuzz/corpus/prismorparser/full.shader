Shader "Seeds/Full" {
Properties {
    _Color ("Main Color", Color) = (1,0.5,0.5,1)
    [HDR] [MyAttr] _Emit ("Emit", Vector) = (0,0,0)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _Cutoff ("Cutoff", Float) = 0.5
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen SphereMap }
}
Category {
    Tags { "Queue"="Transparent" RenderType=Opaque }
    Blend SrcAlpha OneMinusSrcAlpha, One Zero
    SubShader {
        LOD 200
        ZWrite Off ZTest LEqual Cull [_Cull] ColorMask RGB
        Pass {
            Name "base"
            Lighting On SeparateSpecular Off
            Material { Diffuse [_Color] Ambient (1,1,1,1) Shininess [_Shininess] }
            Fog { Mode Linear Color (0,0,0,0) Range 1, 100 Density 0.5 }
            Stencil { Ref 2 Comp Always Pass Replace ZFailBack DecrWrap }
            AlphaTest Greater [_Cutoff]
            BindChannels { Bind "Vertex", vertex Bind "texcoord", TexCoord0 }
            Offset -1, -1
            SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary Double, texture }
            SetTexture [_MainTex] { Combine previous + constant alpha Quad Matrix [velto_LightmapMatrix] }
        }
        UsePass "Other/PASSNAME"
        GrabPass { "_Grab" Name "grab" Tags { "LightMode"="Always" } }
        Pass {
            Program "vp" {
                SubProgram "d3d11" { Keywords { "SPOT" "FOG_EXP2" } Bind "vertex" Vertex
                    Vector 0 [_Color] Matrix 4 [_Object2World] 3 ConstBuffer "$Globals" 64 Float 16 [_Cutoff]
                    BindCB "$Globals" 0 SetBuffer 1 [_Buffer] SetTexture 0 [_MainTex] 2D 1 "vs_4_0 code" }
                SubProgram "gles " { "gles code" }
            }
            Program "fp" { SubProgram { "fragment" } }
        }
    }
}
// comment
/* block /* nested */ comment */
Fallback "Diffuse", 1
Dependency "BaseMap" = "Base"
CustomEditor "MyEditor"
}
