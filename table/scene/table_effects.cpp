// The two effect descriptions the table's geometry carries, and their compiling onto a render
// buffer with the device's capabilities. Both map the transformed normal to texture coordinates
// (a reflection look); the translucent one blends additively at three quarters.
#include "table/scene/table_effects.h"

#include <cstdlib>

#include "effects/effects.h"
#include "engine/lib3d.h"

const char* const table_chrome_effect =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tCONST zero;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5;\n"
    "\tVECTOR alpha;\n"
    "\tVECTOR color;\n"
    "\tTEXTURE tex;\n"
    "[TECHNIQUE]\tAll cards\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\ttPos=iPos*4WORLD;\n"
    "\t\ttNorm=iNorm*3WORLD;\n"
    "\t\toPos=tPos*4VIEWPROJ;\n"
    "\t[DIFFUSE]\n"
    "\t\tc=color;\n"
    "\t\toDiffuse=alpha*c;\n"
    "\t\toDiffuse.w=one.x;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.x=med.x+med.x*tNorm.x;\n"
    "\t\toTexture0.y=med.x+med.x*tNorm.y;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode\tSmooth\n"
    "\t\tTexture[0]\ttex\n"
    "\t\tColorOp[0]\tModulate\n"
    "\t\tColorArg1[0]\tTexture\n"
    "\t\tColorArg2[0]\tDiffuse\n"
    "\t\tAlphaOp[0]\tSelectArg2\n"
    "\t\tAlphaArg2[0]\tDiffuse\n"
    "\t\tColorOp[1]\tDisable\n"
    "\t\tAlphaOp[1]\tDisable\n"
    "\t\tCull\tCcw\n"
    "\t\tZBuffer\tTrue\n"
    "\t\tZBufferWrite\tTrue\n"
    "\t\tTextureCoordinate[0]\tTexCoo0\n"
    "[END]\n";

const char* const table_translucent_effect =
    "[VERTEXFORMAT]\n"
    "\tXYZ NORMAL TEX0\n"
    "[DEFINES]\n"
    "\tMATRIX WORLD;\n"
    "\tMATRIX VIEWPROJ;\n"
    "\tCONST zero;\n"
    "\tCONST one=1.0,1.0,1.0,1.0;\n"
    "\tCONST med=0.5,0.75;\n"
    "\tVECTOR alpha;\n"
    "\tVECTOR color;\n"
    "\tTEXTURE tex;\n"
    "[TECHNIQUE]\tAll cards\n"
    "[PASS0]\n"
    "\t[POSITION]\n"
    "\t\ttPos=iPos*4WORLD;\n"
    "\t\ttNorm=iNorm*3WORLD;\n"
    "\t\toPos=tPos*4VIEWPROJ;\n"
    "\t[DIFFUSE]\n"
    "\t\tc=color;\n"
    "\t\toDiffuse=alpha*c;\n"
    "\t\toDiffuse.w=med.y;\n"
    "\t[MAPPING0]\n"
    "\t\toTexture0.x=med.x+med.x*tNorm.x;\n"
    "\t\toTexture0.y=med.x+med.x*tNorm.y;\n"
    "\t[RENDER_STATE]\n"
    "\t\tShadeMode\tSmooth\n"
    "\t\tBlend\tTrue\n"
    "\t\tSrcBlend\tSrcAlpha\n"
    "\t\tDstBlend\tOne\n"
    "\t\tTexture[0]\ttex\n"
    "\t\tColorOp[0]\tModulate\n"
    "\t\tColorArg1[0]\tTexture\n"
    "\t\tColorArg2[0]\tDiffuse\n"
    "\t\tAlphaOp[0]\tSelectArg2\n"
    "\t\tAlphaArg2[0]\tDiffuse\n"
    "\t\tColorOp[1]\tDisable\n"
    "\t\tAlphaOp[1]\tDisable\n"
    "\t\tCull\tCcw\n"
    "\t\tZBuffer\tTrue\n"
    "\t\tZBufferWrite\tTrue\n"
    "\t\tTextureCoordinate[0]\tTexCoo0\n"
    "[END]\n";

bool table_compile_effect(RenderBuffer& buffer, const char* description) {
  if (buffer.index_count <= 0) return false;
  FxcEffectTarget target = {buffer.device,
                            &buffer.flags,
                            &buffer.effect,
                            &buffer.effect_context,
                            lib3d_cap_multitexture != 0,
                            lib3d_cap_dot3 != 0,
                            lib3d_cap_ps14 != 0,
                            lib3d_cap_ps20 != 0};
  // A buffer whose effect does not compile is drawn through the engine's own path.
  char* failure = fxc_compile_effect(&target, description);
  const bool compiled = failure == nullptr;
  std::free(failure);
  return compiled;
}
