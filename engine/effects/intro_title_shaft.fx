[VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR longueur;
	VECTOR light;
	VECTOR decal;
	CONST zero=;
	CONST one=1.0,1.0,1.0,1.0;
	CONST half=0.5,0.5,0.5,0.5;
	TEXTURE tex;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		u=tPos-light;
		s=sge((u|tNorm),zero);
		u1=tPos+longueur*s*u*rsq(u|u);
		oPos=u1*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=half-s;
	[MAPPING0]
		oTexture0.x=iTexture0.x+decal.x;
		oTexture0.y=iTexture0.y;
	[RENDER_STATE]
		ShadeMode	Smooth
		Blend	True
		SrcBlend	SrcAlpha
		DstBlend	One
		Texture[0]	tex
		ColorOp[0]	Modulate
		ColorArg1[0]	Texture
		ColorArg2[0]	Diffuse
		AlphaOp[0]	SelectArg2
		AlphaArg2[0]	Diffuse
		ColorOp[1]	Disable
		AlphaOp[1]	Disable
		Cull	None
		ZBuffer	True
		ZBufferWrite	False
		TextureCoordinate[0]	TexCoo0
[END]
