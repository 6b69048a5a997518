[VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR longueur;
	VECTOR Light;
	VECTOR Decal;
	CONST zero=;
	CONST one=1.0,1.0,1.0,1.0;
	CONST half=0.5,0.5,0.5,0.5;
	TEXTURE tex;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		u=normalise(tPos-Light);
		s=sge((u|tNorm),zero);
		u1=tPos+longueur*s*u;
		oPos=u1*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=half-s;
	[MAPPING0]
		oTexture0=iTexture0;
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
		Cull	Ccw
		ZBuffer	False
		ZBufferWrite	False
		TextureCoordinate[0]	TexCoo0
[PASS1]
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		u=normalise(tPos-Light);
		s=sge((u|tNorm),zero);
		u1=tPos+longueur*s*u;
		oPos=u1*4VIEWPROJ;
	[DIFFUSE]
		oDiffuse=half-s;
	[MAPPING0]
		oTexture0=iTexture0;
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
		Cull	Cw
		ZBuffer	False
		ZBufferWrite	False
		TextureCoordinate[0]	TexCoo0
[END]
