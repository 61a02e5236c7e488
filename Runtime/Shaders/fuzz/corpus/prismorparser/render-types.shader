Shader "Hidden/Camera-DepthNormalTexture" {
Properties {
_MainTex ("Base", 2D) = "white" { }
_Color ("Color", Color) = (1,1,1,1)
_Cutoff ("Alpha cutoff", Float) = 0.5
}
SubShader {
Tags { "RenderType"="Opaque" }
Pass {
Program "vp" { SubProgram "gles3 " { "!!GLES3
#version 300 es
#define IN in
#define OUT out
#define VARY in
#define TEX2D texture
#define TEXCUBE texture
#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
OUT highp vec4 v_TexCoord0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
}
#endif
#ifdef FRAGMENT
precision mediump float;
out mediump vec4 velto_FragColor;
#define FRAGCOLOR velto_FragColor
VARY highp vec4 v_TexCoord0;
void main()
{
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
}
#endif
" } SubProgram "gles " { "!!GLES
#define IN attribute
#define OUT varying
#define VARY varying
#define TEX2D texture2D
#define TEXCUBE textureCube
#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
OUT highp vec4 v_TexCoord0;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define FRAGCOLOR gl_FragColor
VARY highp vec4 v_TexCoord0;
void main()
{
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
}
#endif
" } }
Program "fp" { SubProgram "gles3 " { "!!GLES3" } SubProgram "gles " { "!!GLES" } }
}
}
SubShader {
Tags { "RenderType"="TransparentCutout" }
Pass {
Cull Off
Program "vp" { SubProgram "gles3 " { "!!GLES3
#version 300 es
#define IN in
#define OUT out
#define VARY in
#define TEX2D texture
#define TEXCUBE texture
#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _MainTex_ST;
OUT highp vec4 v_TexCoord0;
OUT highp vec2 v_TexCoord1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
    v_TexCoord1 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out mediump vec4 velto_FragColor;
#define FRAGCOLOR velto_FragColor
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
VARY highp vec4 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    if (TEX2D(_MainTex, v_TexCoord1).a * _Color.a < _Cutoff)
        discard;
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
}
#endif
" } SubProgram "gles " { "!!GLES
#define IN attribute
#define OUT varying
#define VARY varying
#define TEX2D texture2D
#define TEXCUBE textureCube
#ifdef VERTEX
IN highp vec4 _glesVertex;
IN highp vec3 _glesNormal;
IN highp vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp vec4 _ProjectionParams;
uniform highp vec4 _MainTex_ST;
OUT highp vec4 v_TexCoord0;
OUT highp vec2 v_TexCoord1;
void main()
{
    gl_Position = glstate_matrix_mvp * _glesVertex;
    highp vec3 n = (glstate_matrix_modelview0 * vec4(_glesNormal, 0.0)).xyz;
    highp float depth = -(glstate_matrix_modelview0 * _glesVertex).z * _ProjectionParams.w;
    v_TexCoord0 = vec4(normalize(n + vec3(0.0, 0.0, 1e-6)), depth);
    v_TexCoord1 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
}
#endif
#ifdef FRAGMENT
precision mediump float;
#define FRAGCOLOR gl_FragColor
uniform sampler2D _MainTex;
uniform lowp vec4 _Color;
uniform lowp float _Cutoff;
VARY highp vec4 v_TexCoord0;
VARY highp vec2 v_TexCoord1;
void main()
{
    if (TEX2D(_MainTex, v_TexCoord1).a * _Color.a < _Cutoff)
        discard;
    highp vec2 n = v_TexCoord0.xy / (v_TexCoord0.z + 1.0) * 0.5 + 0.5;
    highp float d = clamp(v_TexCoord0.w, 0.0, 1.0);
    highp vec2 e = fract(vec2(1.0, 255.0) * d);
    e.x -= e.y / 255.0;
    FRAGCOLOR = vec4(n, e);
}
#endif
" } }
Program "fp" { SubProgram "gles3 " { "!!GLES3" } SubProgram "gles " { "!!GLES" } }
}
}
Fallback Off
}
