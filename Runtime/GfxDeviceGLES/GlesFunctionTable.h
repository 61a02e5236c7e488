// The table of GL entry points: every GL call of the device goes through it, resolved by name.
#pragma once

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

// Names and pointer types of the OpenGL ES 2.0 calls, written as a list macro: the argument X is
// itself a macro, applied once per row to a (name, type) pair. With the slot macro of
// GlesFunctionTable, X(glClear, PFNGLCLEARPROC) turns into a null pointer member called glClear.
// The spelling in the first column is the entry point's real name, so it must match GL exactly,
// and the second must be the PFN type with the same signature. Each row but the last ends in a
// backslash; a line comment placed on such a row would swallow the rows after it.
#define VELTO_GLES20_FUNCTIONS(X)                                                                              \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                                 \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                   \
    X(glBindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                       \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                       \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                             \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                           \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                     \
    X(glBlendEquation, PFNGLBLENDEQUATIONPROC)                                                                 \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)                                                 \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                                         \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                                       \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                                                 \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                               \
    X(glClear, PFNGLCLEARPROC)                                                                                 \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                                       \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                                     \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                                                                   \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                                         \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                                 \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)                                                   \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC)                                             \
    X(glCopyTexImage2D, PFNGLCOPYTEXIMAGE2DPROC)                                                               \
    X(glCopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC)                                                         \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                                 \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                   \
    X(glCullFace, PFNGLCULLFACEPROC)                                                                           \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                                 \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                       \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                                 \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                     \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                   \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                               \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                                                         \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                                                         \
    X(glDisable, PFNGLDISABLEPROC)                                                                             \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                           \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                       \
    X(glDrawElements, PFNGLDRAWELEMENTSPROC)                                                                   \
    X(glIsEnabled, PFNGLISENABLEDPROC)                                                                         \
    X(glEnable, PFNGLENABLEPROC)                                                                               \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                             \
    X(glFinish, PFNGLFINISHPROC)                                                                               \
    X(glFlush, PFNGLFLUSHPROC)                                                                                 \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                             \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                   \
    X(glFrontFace, PFNGLFRONTFACEPROC)                                                                         \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                       \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                                               \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                             \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                           \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                     \
    X(glGetActiveAttrib, PFNGLGETACTIVEATTRIBPROC)                                                             \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                                           \
    X(glGetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                                         \
    X(glGetError, PFNGLGETERRORPROC)                                                                           \
    X(glGetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC)                     \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                                                                     \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                   \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                         \
    X(glValidateProgram, PFNGLVALIDATEPROGRAMPROC)                                                             \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                     \
    X(glGetShaderSource, PFNGLGETSHADERSOURCEPROC)                                                             \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                           \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                         \
    X(glGetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC)                                                         \
    X(glGetUniformiv, PFNGLGETUNIFORMIVPROC)                                                                   \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                       \
    X(glGetVertexAttribfv, PFNGLGETVERTEXATTRIBFVPROC)                                                         \
    X(glGetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC)                                                         \
    X(glGetVertexAttribPointerv, PFNGLGETVERTEXATTRIBPOINTERVPROC)                                             \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                     \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                     \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                                                                 \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                       \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                     \
    X(glScissor, PFNGLSCISSORPROC)                                                                             \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                   \
    X(glStencilFunc, PFNGLSTENCILFUNCPROC)                                                                     \
    X(glStencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                                     \
    X(glStencilMask, PFNGLSTENCILMASKPROC)                                                                     \
    X(glStencilOp, PFNGLSTENCILOPPROC)                                                                         \
    X(glStencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                                         \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                       \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                                 \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                                 \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                                                       \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                         \
    X(glUniform1iv, PFNGLUNIFORM1IVPROC)                                                                       \
    X(glUniform2fv, PFNGLUNIFORM2FVPROC)                                                                       \
    X(glUniform2iv, PFNGLUNIFORM2IVPROC)                                                                       \
    X(glUniform3fv, PFNGLUNIFORM3FVPROC)                                                                       \
    X(glUniform3iv, PFNGLUNIFORM3IVPROC)                                                                       \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                                                                       \
    X(glUniform4iv, PFNGLUNIFORM4IVPROC)                                                                       \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                           \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                           \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                       \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                                                               \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                     \
    X(glViewport, PFNGLVIEWPORTPROC)

#define VELTO_GLES30_FUNCTIONS(X)                                                                              \
    X(glGenQueries, PFNGLGENQUERIESPROC)                                                                       \
    X(glGetProgramBinary, PFNGLGETPROGRAMBINARYPROC)                                                           \
    X(glTransformFeedbackVaryings, PFNGLTRANSFORMFEEDBACKVARYINGSPROC)                                         \
    X(glBeginTransformFeedback, PFNGLBEGINTRANSFORMFEEDBACKPROC)                                               \
    X(glEndTransformFeedback, PFNGLENDTRANSFORMFEEDBACKPROC)                                                   \
    X(glProgramBinary, PFNGLPROGRAMBINARYPROC)                                                                 \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC)                                                                 \
    X(glBeginQuery, PFNGLBEGINQUERYPROC)                                                                       \
    X(glEndQuery, PFNGLENDQUERYPROC)                                                                           \
    X(glGetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC)                                                         \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                                             \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                                       \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                                             \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                                                       \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                                                 \
    X(glTexStorage2D, PFNGLTEXSTORAGE2DPROC)                                                                   \
    X(glTexStorage3D, PFNGLTEXSTORAGE3DPROC)                                                                   \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                                                             \
    X(glRenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)                               \
    X(glGetStringi, PFNGLGETSTRINGIPROC)                                                                       \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                                                               \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                                                                     \
    X(glFlushMappedBufferRange, PFNGLFLUSHMAPPEDBUFFERRANGEPROC)                                               \
    X(glInvalidateFramebuffer, PFNGLINVALIDATEFRAMEBUFFERPROC)                                                 \
    X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC)                                                     \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC)                                                 \
    X(glCopyBufferSubData, PFNGLCOPYBUFFERSUBDATAPROC)                                                         \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                                     \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                                                                       \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)                                                               \
    X(glGetActiveUniformsiv, PFNGLGETACTIVEUNIFORMSIVPROC)                                                     \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC)                                                   \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC)                                             \
    X(glGetActiveUniformBlockName, PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC)                                         \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)                                                     \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)                                                   \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC)                                                                     \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC)                                                               \
    X(glBindSampler, PFNGLBINDSAMPLERPROC)                                                                     \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)

// OpenGL ES 3.1 compute, images and separate program uniforms.
#define VELTO_GLES31_FUNCTIONS(X)                                                                              \
    X(glDispatchCompute, PFNGLDISPATCHCOMPUTEPROC)                                                             \
    X(glDrawArraysIndirect, PFNGLDRAWARRAYSINDIRECTPROC)                                                       \
    X(glGetProgramInterfaceiv, PFNGLGETPROGRAMINTERFACEIVPROC)                                                 \
    X(glGetProgramResourceName, PFNGLGETPROGRAMRESOURCENAMEPROC)                                               \
    X(glGetProgramResourceiv, PFNGLGETPROGRAMRESOURCEIVPROC)                                                   \
    X(glBindImageTexture, PFNGLBINDIMAGETEXTUREPROC)                                                           \
    X(glProgramUniform1fv, PFNGLPROGRAMUNIFORM1FVPROC)                                                         \
    X(glProgramUniform2fv, PFNGLPROGRAMUNIFORM2FVPROC)                                                         \
    X(glProgramUniform3fv, PFNGLPROGRAMUNIFORM3FVPROC)                                                         \
    X(glProgramUniform4fv, PFNGLPROGRAMUNIFORM4FVPROC)                                                         \
    X(glProgramUniform1iv, PFNGLPROGRAMUNIFORM1IVPROC)                                                         \
    X(glProgramUniform2iv, PFNGLPROGRAMUNIFORM2IVPROC)                                                         \
    X(glProgramUniform3iv, PFNGLPROGRAMUNIFORM3IVPROC)                                                         \
    X(glProgramUniform4iv, PFNGLPROGRAMUNIFORM4IVPROC)                                                         \
    X(glProgramUniform1uiv, PFNGLPROGRAMUNIFORM1UIVPROC)                                                       \
    X(glProgramUniform2uiv, PFNGLPROGRAMUNIFORM2UIVPROC)                                                       \
    X(glProgramUniform3uiv, PFNGLPROGRAMUNIFORM3UIVPROC)                                                       \
    X(glProgramUniform4uiv, PFNGLPROGRAMUNIFORM4UIVPROC)                                                       \
    X(glProgramUniformMatrix2fv, PFNGLPROGRAMUNIFORMMATRIX2FVPROC)                                             \
    X(glProgramUniformMatrix2x3fv, PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC)                                         \
    X(glProgramUniformMatrix2x4fv, PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC)                                         \
    X(glProgramUniformMatrix3x2fv, PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC)                                         \
    X(glProgramUniformMatrix3fv, PFNGLPROGRAMUNIFORMMATRIX3FVPROC)                                             \
    X(glProgramUniformMatrix3x4fv, PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC)                                         \
    X(glProgramUniformMatrix4x2fv, PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC)                                         \
    X(glProgramUniformMatrix4x3fv, PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC)                                         \
    X(glProgramUniformMatrix4fv, PFNGLPROGRAMUNIFORMMATRIX4FVPROC)

// Calls that a device may lack even when the rest of its level is there. Some are core in a later
// version, such as glBlendBarrier and glDrawElementsInstancedBaseVertex in ES 3.2 and
// glMemoryBarrier in ES 3.1; the names ending in EXT or QCOM exist through extensions alone, and
// their pointer types come from gl2ext.h. A null slot is a normal outcome here, so test the slot,
// or a capability derived from it, before the call. The suffix is part of the member name: the
// label call is reached as glLabelObjectEXT, not as glLabelObject.
#define VELTO_GLES_OPTIONAL_FUNCTIONS(X)                                                                       \
    X(glDrawElementsInstancedBaseVertex, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)                             \
    X(glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)                       \
    X(glLabelObjectEXT, PFNGLLABELOBJECTEXTPROC)                                                               \
    X(glGetObjectLabelEXT, PFNGLGETOBJECTLABELEXTPROC)                                                         \
    X(glBlendBarrier, PFNGLBLENDBARRIERPROC)                                                                   \
    X(glMemoryBarrier, PFNGLMEMORYBARRIERPROC)                                                                 \
    X(glClearTexImageEXT, PFNGLCLEARTEXIMAGEEXTPROC)                                                           \
    X(glAlphaFuncQCOM, PFNGLALPHAFUNCQCOMPROC)

// One plain function pointer per listed call, under the call's own GL name. The member lives in
// the scope of the struct, so it doesn't clash with the global function that the GL headers
// declare under the same name. A fresh table holds null in every slot, and calling through a null
// slot is undefined behaviour, so Load has to run before the first GL call. Callers may also read
// a slot as a feature test, as GatherProgramUniforms does with glGetProgramInterfaceiv before it
// looks for storage blocks. The table owns nothing, and copying it copies the pointers.
struct GlesFunctionTable
{
// Turns a list row into a member declaration. The row gives the name first and the type second,
// while the declaration needs them the other way round: X(glViewport, PFNGLVIEWPORTPROC) becomes
// PFNGLVIEWPORTPROC glViewport = nullptr. The semicolon is part of this macro, which is why the
// rows carry none. The initializer is what makes a null test on a slot meaningful before Load has
// run and for names that were not found. The macro is undefined again after the last list so that
// it doesn't leak into the files that include this header.
#define VELTO_GLES_SLOT(name, type) type name = nullptr;
    // All the lists expand unconditionally, so the struct has the same members and layout whatever
    // the device supports; the device's level shows in which slots are filled, not in which
    // members exist. The slot macro is passed by its bare name, without parentheses, and is
    // expanded when the list puts a row's arguments behind it. A row added to one of the lists
    // appears here as a new member with no further edit, but it changes the size of the struct, so
    // everything that includes this header must be rebuilt together.
    VELTO_GLES20_FUNCTIONS(VELTO_GLES_SLOT)
    VELTO_GLES30_FUNCTIONS(VELTO_GLES_SLOT)
    VELTO_GLES31_FUNCTIONS(VELTO_GLES_SLOT)
    VELTO_GLES_OPTIONAL_FUNCTIONS(VELTO_GLES_SLOT)
#undef VELTO_GLES_SLOT

    // Fills the table for a device level through lookup (name to entry point; the process image's
    // by default); names not found leave null slots. Extension entry points are tried under their
    // vendor-suffixed names where the core name is missing.
    typedef void* (*Lookup)(const char* name);
    // Nothing is returned, so a name that could not be resolved is not reported here: the caller
    // finds out by testing the slot. Both callbacks are plain function pointers, so a lambda with
    // captures can't be passed, and whatever state they need must be reachable without an
    // argument. hasExtension has no default and must be given by each caller, while leaving out
    // lookup selects the default search. A lookup hands back an untyped pointer, so the PFN type
    // in the list is the one statement of the signature, and a wrong type there would compile and
    // then fail at the call.
    void Load(int level, bool (*hasExtension)(const char*), Lookup lookup = nullptr);
};
