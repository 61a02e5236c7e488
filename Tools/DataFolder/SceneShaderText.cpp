/*
 * Assembles shader text for written scenes by wrapping one GLSL stage in a ShaderLab pass, once
 * for GLES3 and once for GLES, with macros hiding the differences between the two dialects.
 */
#include "Tools/DataFolder/SceneShaderText.h"

const char* const kUnlitColourStage = R"(#ifdef VERTEX
IN highp vec4 _glesVertex;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
void main() { FRAGCOLOR = _Color; }
#endif
)";

std::string ForwardBaseShaderText(const char* name, const char* stage, const char* es3Defines, const char* es2Defines)
{
    // GLSL ES 3.00 needs #version ahead of the defines, and it has no gl_FragColor, so the
    // fragment half declares its own output.
    const std::string es3 = std::string("!!GLES3\n#version 300 es\n#define IN in\n") + es3Defines +
                            "#define FRAGCOLOR velto_FragColor\n#ifdef FRAGMENT\n"
                            "out mediump vec4 velto_FragColor;\n#endif\n" +
                            stage;
    const std::string es2 = std::string("!!GLES\n#define IN attribute\n") + es2Defines +
                            "#define FRAGCOLOR gl_FragColor\n" + stage;
    // The "fp" programs hold only their headers because the "vp" text already carries both stages.
    return std::string("Shader \"") + name + "\" {\n"
           "Properties {\n_Color (\"Color\", Color) = (1,1,1,1)\n}\n"
           "SubShader {\nTags { \"RenderType\"=\"Opaque\" }\n"
           "Pass {\nTags { \"LightMode\"=\"ForwardBase\" }\nZWrite On ZTest LEqual Cull Off\n"
           "Program \"vp\" { SubProgram \"gles3 \" { \"" +
           es3 + "\" } SubProgram \"gles \" { \"" + es2 +
           "\" } }\n"
           "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } SubProgram \"gles \" { \"!!GLES\" } }\n"
           "}\n}\nFallback Off\n}\n";
}
