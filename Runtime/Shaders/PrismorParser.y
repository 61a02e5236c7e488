/* The Prismor grammar and its actions. LALR(1), no error recovery. */
%code requires {
#include <string>
#include <vector>
#include "Runtime/Shaders/ParserModel.h"
namespace PrismorGrammar
{
struct PropertyHead
{
    std::vector<std::string>* attributes;
    char* name;
    char* description;
};
struct NumberVector { float v[4]; };
typedef std::vector<std::unique_ptr<Prismor::ParserBasePass>> PassList;
}
}

%code {
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/PrismorParse.h"
#include "Runtime/Shaders/PrismorParseContext.h"
#include "Runtime/Shaders/PrismorScanner.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace Prismor;
using namespace PrismorGrammar;

static int prismorlex() { return PrismorScanner::Lex(); }
static void prismorerror(const char* message) { PrismorScanner::ReportError(message); }

namespace
{
ParserState& Top() { return *ParserStateStack::Top(); }

// Truncation toward zero; values outside the int range saturate instead of overflowing.
int ToInt(float f)
{
    if (std::isnan(f))
        return 0;
    if (f >= 2147483647.0f)
        return 2147483647;
    if (f <= -2147483648.0f)
        return -2147483647 - 1;
    return int(f);
}

std::string Take(char* text)
{
    std::string s(text);
    PrismorScanner::ReleaseText(text);
    return s;
}

FloatVal* RefVal(char* text)
{
    FloatVal* v = new FloatVal();
    v->ref.Init(text);
    PrismorScanner::ReleaseText(text);
    return v;
}

FloatVal TakeVal(FloatVal* v)
{
    FloatVal copy = *v;
    delete v;
    return copy;
}

VectorVal TakeVec(VectorVal* v)
{
    VectorVal copy = *v;
    delete v;
    return copy;
}

void Warn(const char* message)
{
    if (ShaderErrors* errors = PrismorScanner::GetErrors())
        errors->AddError(message, PrismorScanner::GetLine(), true);
}

void Error(const std::string& message)
{
    if (ShaderErrors* errors = PrismorScanner::GetErrors())
        errors->AddError(message, PrismorScanner::GetLine(), false);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

ParserProperty* MakeProperty(PropertyHead* head, int type)
{
    ParserProperty* p = new ParserProperty(head->name, head->description, *head->attributes);
    p->type = type;
    PrismorScanner::ReleaseText(head->name);
    PrismorScanner::ReleaseText(head->description);
    delete head->attributes;
    delete head;
    return p;
}

void SetDefault(ParserProperty* p, NumberVector* v)
{
    memcpy(p->defaultValue, v->v, sizeof(v->v));
    delete v;
}

void AddValue(ParserSubProgram* sub, char* name, int type, float index, int dim)
{
    std::string n = Take(name);
    if (!sub)
        return;
    ParserValueParam param;
    param.name = n;
    param.type = type;
    param.index = ToInt(index);
    param.dim = dim;
    sub->ValueTarget().push_back(param);
}

void AddMatrix(ParserSubProgram* sub, char* name, int type, float index, int rows)
{
    std::string n = Take(name);
    if (!sub)
        return;
    ParserMatrixParam param;
    param.name = n;
    param.type = type;
    param.index = ToInt(index);
    param.rows = rows;
    sub->MatrixTarget().push_back(param);
}

void AddTexture(ParserSubProgram* sub, char* name, int index, int sampler, int dimension, bool countIndex)
{
    std::string n = Take(name);
    if (!sub)
        return;
    ParserTextureParam param;
    param.name = n;
    param.index = countIndex ? int(sub->textures.size()) : index;
    param.samplerIndex = countIndex ? param.index : sampler;
    param.dimension = dimension;
    sub->textures.push_back(param);
}

int Combiner(int scale, int s1, int op, int s2) { return (scale << 24) | (s1 << 16) | (op << 8) | s2; }
} // namespace
}

%define api.prefix {prismor}

%union {
    int i;
    float f;
    bool b;
    char* s;
    Prismor::FloatVal* fv;
    Prismor::VectorVal* vv;
    PrismorGrammar::NumberVector* nv;
    PrismorGrammar::PropertyHead* head;
    std::vector<std::string>* strs;
    std::vector<Prismor::ParserProperty>* props;
    Prismor::ParserProperty* prop;
    Prismor::TagMap* tags;
    Prismor::ParserChannels* chans;
    Prismor::ParserTextureStage* stage;
    std::vector<Prismor::ParserTextureStage>* stages;
    Prismor::ParserBasePass* pass;
    Prismor::ParserGrabPass* grab;
    PrismorGrammar::PassList* passes;
    Prismor::ParserProgram* prog;
    Prismor::ParserSubProgram* sub;
}

%token SHADER PASS USEPASS GRABPASS MATRIX MATRIXHALF ZTEST ALPHATEST CULL BLEND BLENDOP
%token <i> COLORMASK
%token SEPARATESPECULAR COMBINE ONE LERP DOT3 DOT3RGBA SETTEXTURE SUBSHADER TEXGEN LIGHTMAPMODE COLOR
%token CONSTANTCOLOR LIGHTING ALPHATOMASK MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS PROPERTIES
%token FLOAT RANGE VECTOR COLORMATERIAL ZWRITE QUAD DOUBLE BINDCHANNELS BIND TAGS FOG OFFSET NAME KEYWORDS
%token PROGRAM CATEGORY FALLBACK DEPENDENCY LOD SUBPROGRAM CUSTOMEDITOR GPUPROGRAMID CONSTBUFFER BINDCB
%token SETBUFFER VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token DENSITY MODE TRUE FALSE STENCIL REF READMASK WRITEMASK COMP STENCILPASS STENCILFAIL STENCILZFAIL
%token COMPFRONT PASSFRONT FAILFRONT ZFAILFRONT COMPBACK PASSBACK FAILBACK ZFAILBACK
%token <s> ID STRING PROPREF
%token <f> NUMBER
%token <i> CULLMODE BLENDFACTOR BLENDOPVALUE COMPAREFUNC TEXGENMODE COLORMASKBITS CHANNEL FOGMODE
%token <i> COMBINESOURCE TEXDIMENSION COLORMATERIALMODE STENCILOP

%type <fv> float_value bool_value compare_value stencil_op_value cull_value color_mask_value
%type <fv> blend_factor_value blend_op_value
%type <b> bool_literal
%type <vv> color_value
%type <nv> number_vector
%type <props> properties_block property_list
%type <prop> property
%type <head> property_head
%type <strs> property_attributes string_list
%type <tags> tag_list
%type <chans> bind_list
%type <stage> texture_stage texture_stage_body
%type <stages> texture_stages
%type <pass> pass
%type <grab> grabpass_body
%type <passes> pass_list
%type <prog> subprogram_list
%type <sub> subprogram_body
%type <i> combine_expr combine_source combine_scale combine_op

%destructor { PrismorScanner::ReleaseText($$); } <s>
%destructor { delete $$; } <fv> <vv> <nv> <strs> <props> <prop> <tags> <chans> <stage> <stages> <pass> <grab> <passes> <prog> <sub>
%destructor { PrismorScanner::ReleaseText($$->name); PrismorScanner::ReleaseText($$->description); delete $$->attributes; delete $$; } <head>

%%

shader
    : SHADER STRING shader_name_action '{' properties_block store_properties_action shader_body '}'
    ;

shader_name_action
    : %empty
      {
          std::string name = Take($<s>0);
          $<s>0 = nullptr; // released: a later syntax error must not free it again
          GetParseContext().result->name = name;
          CurrentShaderName() = name;
      }
    ;

store_properties_action
    : %empty
      {
          if ($<props>0)
          {
              GetParseContext().result->properties = std::move(*$<props>0);
              delete $<props>0;
              $<props>0 = nullptr;
          }
      }
    ;

shader_body
    : %empty
    | shader_body category
    | shader_body subshader
    | shader_body fallback_or_dependency
    | shader_body custom_editor
    ;

push_state
    : %empty { ParserState::PushCopy(); }
    ;

category
    : CATEGORY '{' push_state state_list shader_body '}' { ParserState::Pop(); }
    ;

subshader
    : SUBSHADER '{' push_state pass_list '}'
      {
          ParserSubShader* sub = new ParserSubShader();
          sub->tags = Top().tags;
          sub->lod = Top().lod;
          sub->passes = std::move(*$4);
          delete $4;
          ParserState::Pop();
          GetParseContext().result->subShaders.emplace_back(sub);
      }
    ;

pass_list
    : state_list pass { $$ = new PassList(); $$->emplace_back($2); }
    | pass_list state_list pass { $$ = $1; $$->emplace_back($3); }
    ;

fallback_or_dependency
    : FALLBACK STRING { GetParseContext().result->fallback = Take($2); }
    | FALLBACK STRING ',' NUMBER { GetParseContext().result->fallback = Take($2); }
    | FALLBACK FALSE { GetParseContext().result->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
      {
          std::string a = Take($2);
          GetParseContext().result->dependencies.emplace_back(a, Take($4));
      }
    ;

custom_editor
    : CUSTOMEDITOR STRING { GetParseContext().result->customEditor = Take($2); }
    ;

pass
    : PASS '{' pass_begin state_list texture_stages '}'
      {
          ParserPass* pass = new ParserPass();
          pass->state = Top();
          ParseContext& context = GetParseContext();
          for (int i = 0; i < kParserProgramSlots; ++i)
              pass->programs[i] = std::move(context.programs[i]);
          pass->textureStages = *$5;
          delete $5;
          ParserState::Pop();
          $$ = pass;
      }
    | GRABPASS '{' grabpass_body '}' { $$ = $3; }
    | USEPASS STRING
      {
          ParserUsePass* pass = new ParserUsePass();
          pass->name = Take($2);
          $$ = pass;
      }
    ;

pass_begin
    : %empty { ParserState::PushCopy(); GetParseContext().ClearPrograms(); }
    ;

grabpass_body
    : %empty { $$ = new ParserGrabPass(); }
    | grabpass_body TAGS '{' tag_list '}' { $$ = $1; MergeTags($$->tags, *$4); delete $4; }
    | grabpass_body NAME STRING { $$ = $1; $$->name = Upper(Take($3)); }
    | grabpass_body STRING { $$ = $1; $$->textureName = Take($2); }
    ;

texture_stages
    : %empty { $$ = new std::vector<ParserTextureStage>(); }
    | texture_stages texture_stage { $$ = $1; $$->push_back(*$2); delete $2; }
    ;

texture_stage
    : SETTEXTURE PROPREF
      {
          $$ = new ParserTextureStage();
          $$->texture.Init($2);
          PrismorScanner::ReleaseText($2);
      }
    | SETTEXTURE PROPREF '{' texture_stage_body '}'
      {
          $$ = $4;
          $$->texture.Init($2);
          PrismorScanner::ReleaseText($2);
      }
    ;

texture_stage_body
    : %empty { $$ = new ParserTextureStage(); }
    | texture_stage_body CONSTANTCOLOR color_value
      {
          $$ = $1;
          $$->constantColor = TakeVec($3);
          $$->hasConstantColor = true;
      }
    | texture_stage_body COMBINE combine_expr { $$ = $1; $$->colorCombiner = $$->alphaCombiner = $3; }
    | texture_stage_body COMBINE combine_expr ',' combine_expr
      {
          $$ = $1;
          $$->colorCombiner = $3;
          $$->alphaCombiner = $5 | 0x00040004;
      }
    | texture_stage_body MATRIX PROPREF
      {
          $$ = $1;
          if (strcmp($3, "velto_LightmapMatrix") == 0)
              $$->usesLightmapMatrix = true;
          else
              Warn(FormatString("Fixed function texture matrix '%s' used; they don't do anything now", $3).c_str());
          PrismorScanner::ReleaseText($3);
      }
    ;

properties_block
    : %empty { $$ = nullptr; }
    | PROPERTIES '{' property_list '}' { $$ = $3; }
    ;

property_list
    : %empty { $$ = new std::vector<ParserProperty>(); }
    | property_list property { $$ = $1; $$->push_back(std::move(*$2)); delete $2; }
    ;

property_head
    : property_attributes ID '(' STRING ','
      {
          $$ = new PropertyHead{$1, $2, $4};
      }
    ;

property
    : property_head COLOR ')' '=' number_vector { $$ = MakeProperty($1, kPropColor); SetDefault($$, $5); }
    | property_head FLOAT ')' '=' number_vector { $$ = MakeProperty($1, kPropVector); SetDefault($$, $5); }
    | property_head VECTOR ')' '=' number_vector { $$ = MakeProperty($1, kPropVector); SetDefault($$, $5); }
    | property_head FLOAT ')' '=' NUMBER { $$ = MakeProperty($1, kPropFloat); $$->defaultValue[0] = $5; }
    | property_head RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
      {
          $$ = MakeProperty($1, kPropRange);
          $$->defaultValue[0] = $10;
          $$->defaultValue[1] = $4;
          $$->defaultValue[2] = $6;
      }
    | property_head TEXDIMENSION ')' '=' STRING
      {
          $$ = MakeProperty($1, kPropTexture);
          $$->defaultTexture = Take($5);
          $$->textureDimension = $2;
      }
    | property_head TEXDIMENSION ')' '=' STRING '{' texture_property_options '}'
      {
          $$ = MakeProperty($1, kPropTexture);
          $$->defaultTexture = Take($5);
          $$->textureDimension = $2;
      }
    ;

property_attributes
    : %empty { $$ = new std::vector<std::string>(); }
    | property_attributes PROPREF { $$ = $1; $$->push_back(Take($2)); }
    ;

texture_property_options
    : %empty
    | texture_property_options TEXDIMENSION
    | texture_property_options TEXGEN TEXGENMODE { Warn("Fixed function TexGen used; it doesn't do anything now"); }
    | texture_property_options MATRIX PROPREF
      {
          Warn(FormatString("Fixed function texture matrix '%s' used; they don't do anything now", $3).c_str());
          PrismorScanner::ReleaseText($3);
      }
    | texture_property_options LIGHTMAPMODE
    ;

state_list
    : %empty
    | state_list state_command
    ;

state_command
    : LOD NUMBER { Top().lod = ToInt($2); }
    | NAME STRING { Top().name = Upper(Take($2)); }
    | TAGS '{' tag_list '}' { MergeTags(Top().tags, *$3); delete $3; }
    | BINDCHANNELS '{' bind_list '}' { ParserChannels::Merge(Top().channels, *$3); delete $3; }
    | MATERIAL '{' push_state material_body '}'
      {
          ParserState* block = ParserStateStack::Pop();
          ParserState& outer = Top();
          outer.matAmbient = block->matAmbient;
          outer.matDiffuse = block->matDiffuse;
          outer.matSpecular = block->matSpecular;
          outer.matEmission = block->matEmission;
          outer.shininess = block->shininess;
          delete block;
      }
    | FOG '{' push_state fog_body '}'
      {
          ParserState* block = ParserStateStack::Pop();
          ParserState& outer = Top();
          outer.fogColor = block->fogColor;
          outer.fogMode = block->fogMode;
          outer.fogDensity = block->fogDensity;
          outer.fogStart = block->fogStart;
          outer.fogEnd = block->fogEnd;
          delete block;
      }
    | STENCIL '{' push_state stencil_body '}'
      {
          ParserState* block = ParserStateStack::Pop();
          ParserState& outer = Top();
          for (int i = 0; i < 3; ++i)
              outer.stencil[i] = block->stencil[i];
          outer.stencilRef = block->stencilRef;
          outer.stencilReadMask = block->stencilReadMask;
          outer.stencilWriteMask = block->stencilWriteMask;
          delete block;
      }
    | COLOR color_value { Top().color = TakeVec($2); }
    | LIGHTING bool_literal { Top().lighting = $2; }
    | SEPARATESPECULAR bool_literal { Top().separateSpecular = $2; }
    | ALPHATOMASK bool_value { Top().alphaToMask = TakeVal($2); }
    | ZWRITE bool_value { Top().zWrite = TakeVal($2); }
    | ZTEST compare_value { Top().zTest = TakeVal($2); }
    | ZTEST TRUE { Top().zTest = FloatVal::Const(4); }
    | ZTEST FALSE { Top().zTest = FloatVal::Const(0); }
    | ALPHATEST compare_value float_value
      {
          Top().alphaTestFunc = TakeVal($2);
          Top().alphaTestRef = TakeVal($3);
      }
    | ALPHATEST TRUE float_value
      {
          Top().alphaTestFunc = FloatVal::Const(4);
          Top().alphaTestRef = TakeVal($3);
      }
    | ALPHATEST FALSE { Top().alphaTestFunc = FloatVal::Const(0); }
    | CULL cull_value { Top().cull = TakeVal($2); }
    | CULL FALSE { Top().cull = FloatVal::Const(0); }
    | COLORMASK color_mask_value { Top().colorMask = TakeVal($2); }
    | COLORMATERIAL COLORMATERIALMODE { Top().colorMaterial = $2; }
    | BLEND blend_factor_value blend_factor_value
      {
          ParserState& s = Top();
          s.srcBlend = s.srcBlendAlpha = TakeVal($2);
          s.dstBlend = s.dstBlendAlpha = TakeVal($3);
      }
    | BLEND blend_factor_value blend_factor_value ',' blend_factor_value blend_factor_value
      {
          ParserState& s = Top();
          s.srcBlend = TakeVal($2);
          s.dstBlend = TakeVal($3);
          s.srcBlendAlpha = TakeVal($5);
          s.dstBlendAlpha = TakeVal($6);
      }
    | BLEND FALSE
      {
          ParserState& s = Top();
          s.srcBlend = s.srcBlendAlpha = FloatVal::Const(1);
          s.dstBlend = s.dstBlendAlpha = FloatVal::Const(0);
      }
    | BLENDOP blend_op_value { Top().blendOp = Top().blendOpAlpha = TakeVal($2); }
    | BLENDOP blend_op_value ',' blend_op_value
      {
          Top().blendOp = TakeVal($2);
          Top().blendOpAlpha = TakeVal($4);
      }
    | OFFSET float_value ',' float_value
      {
          Top().offsetFactor = TakeVal($2);
          Top().offsetUnits = TakeVal($4);
      }
    | GPUPROGRAMID NUMBER { Top().gpuProgramID = ToInt($2); }
    | PROGRAM STRING '{' subprogram_list '}'
      {
          std::string type = Take($2);
          static const char* const kTypes[kParserProgramSlots] = {"", "vp", "fp", "gp", "hp", "dp"};
          int slot = 0;
          for (int i = 1; i < kParserProgramSlots; ++i)
              if (type == kTypes[i])
                  slot = i;
          if (slot == 0)
          {
              Error("Shader program had errors");
              delete $4;
          }
          else
          {
              ParseContext& context = GetParseContext();
              if (context.programs[slot])
                  Error(FormatString("Shader program of type '%s' already exists", type.c_str()));
              context.programs[slot].reset($4);
          }
      }
    ;

tag_list
    : %empty { $$ = new TagMap(); }
    | tag_list ID '=' ID
      {
          $$ = $1;
          int key = GetTagID(Take($2));
          (*$$)[key] = GetTagID(Take($4));
      }
    | tag_list STRING '=' STRING
      {
          $$ = $1;
          int key = GetTagID(Take($2));
          (*$$)[key] = GetTagID(Take($4));
      }
    ;

bind_list
    : BIND STRING ',' CHANNEL
      {
          $$ = new ParserChannels();
          ParserChannels::Bind(*$$, GetShaderChannelFromName($2), $4, true, PrismorScanner::GetErrors());
          PrismorScanner::ReleaseText($2);
      }
    | bind_list BIND STRING ',' CHANNEL
      {
          $$ = $1;
          ParserChannels::Bind(*$$, GetShaderChannelFromName($3), $5, true, PrismorScanner::GetErrors());
          PrismorScanner::ReleaseText($3);
      }
    ;

material_body
    : %empty
    | material_body AMBIENT color_value { Top().matAmbient = TakeVec($3); }
    | material_body DIFFUSE color_value { Top().matDiffuse = TakeVec($3); }
    | material_body SPECULAR color_value { Top().matSpecular = TakeVec($3); }
    | material_body EMISSION color_value { Top().matEmission = TakeVec($3); }
    | material_body SHININESS float_value { Top().shininess = TakeVal($3); }
    ;

fog_body
    : %empty
    | fog_body COLOR color_value { Top().fogColor = TakeVec($3); }
    | fog_body MODE FOGMODE { Top().fogMode = $3; }
    | fog_body DENSITY float_value { Top().fogDensity = TakeVal($3); }
    | fog_body RANGE float_value ',' float_value
      {
          Top().fogStart = TakeVal($3);
          Top().fogEnd = TakeVal($5);
      }
    ;

stencil_body
    : %empty
    | stencil_body REF float_value { Top().stencilRef = TakeVal($3); }
    | stencil_body READMASK float_value { Top().stencilReadMask = TakeVal($3); }
    | stencil_body WRITEMASK float_value { Top().stencilWriteMask = TakeVal($3); }
    | stencil_body COMP compare_value { Top().stencil[0].comp = TakeVal($3); }
    | stencil_body STENCILPASS stencil_op_value { Top().stencil[0].passOp = TakeVal($3); }
    | stencil_body STENCILFAIL stencil_op_value { Top().stencil[0].failOp = TakeVal($3); }
    | stencil_body STENCILZFAIL stencil_op_value { Top().stencil[0].zFailOp = TakeVal($3); }
    | stencil_body COMPFRONT compare_value { Top().stencil[1].comp = TakeVal($3); }
    | stencil_body PASSFRONT stencil_op_value { Top().stencil[1].passOp = TakeVal($3); }
    | stencil_body FAILFRONT stencil_op_value { Top().stencil[1].failOp = TakeVal($3); }
    | stencil_body ZFAILFRONT stencil_op_value { Top().stencil[1].zFailOp = TakeVal($3); }
    | stencil_body COMPBACK compare_value { Top().stencil[2].comp = TakeVal($3); }
    | stencil_body PASSBACK stencil_op_value { Top().stencil[2].passOp = TakeVal($3); }
    | stencil_body FAILBACK stencil_op_value { Top().stencil[2].failOp = TakeVal($3); }
    | stencil_body ZFAILBACK stencil_op_value { Top().stencil[2].zFailOp = TakeVal($3); }
    ;

subprogram_list
    : %empty { $$ = new ParserProgram(); }
    | subprogram_list SUBPROGRAM STRING '{' platform_check subprogram_body '}'
      {
          $$ = $1;
          PrismorScanner::ReleaseText($3);
          if ($6)
              $$->subPrograms.emplace_back($6);
          GetParseContext().skipSubProgram = false;
      }
    | subprogram_list SUBPROGRAM '{' subprogram_body '}'
      {
          $$ = $1;
          if ($4)
              $$->subPrograms.emplace_back($4);
          GetParseContext().skipSubProgram = false;
      }
    ;

platform_check
    : %empty
      {
          ParseContext& context = GetParseContext();
          context.skipSubProgram = ShouldSkipSubProgram(context.renderer, $<s>-1) != 0;
      }
    ;

subprogram_body
    : %empty { $$ = GetParseContext().skipSubProgram ? nullptr : new ParserSubProgram(); }
    | subprogram_body STRING { $$ = $1; std::string s = Take($2); if ($$) $$->source = s; }
    | subprogram_body BIND STRING CHANNEL
      {
          $$ = $1;
          if ($$)
              ParserChannels::Bind($$->channels, GetShaderChannelFromName($3), $4, false, nullptr);
          PrismorScanner::ReleaseText($3);
      }
    | subprogram_body FLOAT NUMBER PROPREF { $$ = $1; AddValue($$, $4, kParamFloat, $3, 1); }
    | subprogram_body VECTOR NUMBER PROPREF { $$ = $1; AddValue($$, $4, kParamFloat, $3, 4); }
    | subprogram_body VECTOR NUMBER PROPREF NUMBER { $$ = $1; AddValue($$, $4, kParamFloat, $3, ToInt($5)); }
    | subprogram_body SCALARINT NUMBER PROPREF { $$ = $1; AddValue($$, $4, kParamInt, $3, 1); }
    | subprogram_body VECTORINT NUMBER PROPREF NUMBER { $$ = $1; AddValue($$, $4, kParamInt, $3, ToInt($5)); }
    | subprogram_body SCALARBOOL NUMBER PROPREF { $$ = $1; AddValue($$, $4, kParamBool, $3, 1); }
    | subprogram_body VECTORBOOL NUMBER PROPREF NUMBER { $$ = $1; AddValue($$, $4, kParamBool, $3, ToInt($5)); }
    | subprogram_body SCALARHALF NUMBER PROPREF { $$ = $1; AddValue($$, $4, kParamHalf, $3, 1); }
    | subprogram_body VECTORHALF NUMBER PROPREF NUMBER { $$ = $1; AddValue($$, $4, kParamHalf, $3, ToInt($5)); }
    | subprogram_body SCALARSHORT NUMBER PROPREF { $$ = $1; AddValue($$, $4, kParamShort, $3, 1); }
    | subprogram_body VECTORSHORT NUMBER PROPREF NUMBER { $$ = $1; AddValue($$, $4, kParamShort, $3, ToInt($5)); }
    | subprogram_body MATRIX NUMBER PROPREF { $$ = $1; AddMatrix($$, $4, kParamFloat, $3, 4); }
    | subprogram_body MATRIX NUMBER PROPREF NUMBER { $$ = $1; AddMatrix($$, $4, kParamFloat, $3, ToInt($5)); }
    | subprogram_body MATRIXHALF NUMBER PROPREF { $$ = $1; AddMatrix($$, $4, kParamHalf, $3, 4); }
    | subprogram_body MATRIXHALF NUMBER PROPREF NUMBER { $$ = $1; AddMatrix($$, $4, kParamHalf, $3, ToInt($5)); }
    | subprogram_body SETTEXTURE NUMBER PROPREF TEXDIMENSION NUMBER
      { $$ = $1; AddTexture($$, $4, ToInt($3), ToInt($6), $5, false); }
    | subprogram_body SETTEXTURE NUMBER PROPREF TEXDIMENSION
      { $$ = $1; AddTexture($$, $4, ToInt($3), ToInt($3), $5, false); }
    | subprogram_body SETTEXTURE PROPREF TEXDIMENSION { $$ = $1; AddTexture($$, $3, 0, 0, $4, true); }
    | subprogram_body KEYWORDS '{' string_list '}'
      {
          $$ = $1;
          if ($$)
              $$->SetKeywords(*$4);
          delete $4;
      }
    | subprogram_body CONSTBUFFER STRING NUMBER
      {
          $$ = $1;
          std::string name = Take($3);
          if ($$)
          {
              ParserConstantBuffer buffer;
              buffer.name = name;
              buffer.size = ToInt($4);
              $$->constantBuffers.push_back(buffer);
          }
      }
    | subprogram_body BINDCB STRING NUMBER
      {
          $$ = $1;
          std::string name = Take($3);
          if ($$)
              $$->cbBindings.push_back(ParserCBBinding{name, ToInt($4)});
      }
    | subprogram_body SETBUFFER NUMBER PROPREF
      {
          $$ = $1;
          std::string name = Take($4);
          if ($$)
              $$->buffers.push_back(ParserBufferBinding{name, ToInt($3)});
      }
    ;

string_list
    : %empty { $$ = new std::vector<std::string>(); }
    | string_list STRING { $$ = $1; $$->push_back(Take($2)); }
    ;

combine_expr
    : combine_source combine_scale { $$ = Combiner($2, $1, 0, 0); }
    | combine_source combine_op combine_source combine_scale { $$ = Combiner($4, $1, $2, $3); }
    | combine_source '*' combine_source combine_scale { $$ = Combiner($4, $1, 1, $3); }
    | combine_source '*' combine_source '+' combine_source combine_scale
      { $$ = Combiner($6, $1, 0xA0 | $3, $5); }
    | combine_source '*' combine_source '+' '-' combine_source combine_scale
      {
          Warn("Support for SetTexture combiner *+- has been removed");
          $$ = Combiner($7, $1, 0xA0 | $3, $6);
      }
    | combine_source '*' combine_source '-' combine_source combine_scale
      {
          Warn("Support for SetTexture combiner *- has been removed");
          $$ = Combiner($6, $1, 0xA0 | $3, $5);
      }
    ;

combine_source
    : COMBINESOURCE { $$ = $1; }
    | ONE '-' COMBINESOURCE { $$ = $3 | 8; }
    ;

combine_scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

combine_op
    : '+' { $$ = 2; }
    | '+' '-' { Warn("Support for SetTexture combiner +- has been removed"); $$ = 2; }
    | '-' { $$ = 4; }
    | DOT3 { Warn("Support for SetTexture combiner dot3 has been removed"); $$ = 2; }
    | DOT3RGBA { Warn("Support for SetTexture combiner dot3rgba has been removed"); $$ = 2; }
    | LERP '(' COMBINESOURCE ')' { $$ = 0x80 | $3; }
    ;

float_value
    : NUMBER { $$ = new FloatVal(FloatVal::Const($1)); }
    | PROPREF { $$ = RefVal($1); }
    ;

bool_literal
    : TRUE { $$ = true; }
    | FALSE { $$ = false; }
    ;

bool_value
    : PROPREF { $$ = RefVal($1); }
    | TRUE { $$ = new FloatVal(FloatVal::Const(1)); }
    | FALSE { $$ = new FloatVal(FloatVal::Const(0)); }
    ;

compare_value
    : PROPREF { $$ = RefVal($1); }
    | COMPAREFUNC { $$ = new FloatVal(FloatVal::Const(float($1))); }
    ;

stencil_op_value
    : PROPREF { $$ = RefVal($1); }
    | STENCILOP { $$ = new FloatVal(FloatVal::Const(float($1))); }
    ;

cull_value
    : PROPREF { $$ = RefVal($1); }
    | CULLMODE { $$ = new FloatVal(FloatVal::Const(float($1))); }
    ;

color_mask_value
    : PROPREF { $$ = RefVal($1); }
    | COLORMASKBITS { $$ = new FloatVal(FloatVal::Const(float($1))); }
    | FALSE { $$ = new FloatVal(FloatVal::Const(0)); }
    ;

blend_factor_value
    : PROPREF { $$ = RefVal($1); }
    | BLENDFACTOR { $$ = new FloatVal(FloatVal::Const(float($1))); }
    ;

blend_op_value
    : PROPREF { $$ = RefVal($1); }
    | BLENDOPVALUE { $$ = new FloatVal(FloatVal::Const(float($1))); }
    ;

color_value
    : '(' float_value ',' float_value ',' float_value ',' float_value ')'
      {
          $$ = new VectorVal();
          $$->x = TakeVal($2);
          $$->y = TakeVal($4);
          $$->z = TakeVal($6);
          $$->w = TakeVal($8);
      }
    | '(' float_value ',' float_value ',' float_value ')'
      {
          $$ = new VectorVal();
          $$->x = TakeVal($2);
          $$->y = TakeVal($4);
          $$->z = TakeVal($6);
          $$->w = FloatVal::Const(1);
      }
    | PROPREF
      {
          $$ = new VectorVal();
          $$->ref.Init($1);
          PrismorScanner::ReleaseText($1);
      }
    ;

number_vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = new NumberVector{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = new NumberVector{{$2, $4, $6, 1.0f}}; }
    ;

%%

namespace PrismorParser
{
int Parse() { return prismorparse(); }
} // namespace PrismorParser
