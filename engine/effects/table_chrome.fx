[VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	CONST zero;
	CONST one=1.0,1.0,1.0,1.0;
	CONST med=0.5;
	VECTOR alpha;
	VECTOR color;
	TEXTURE tex;
[TECHNIQUE]	All cards
[PASS0]
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		c=color;
		oDiffuse=alpha*c;
		oDiffuse.w=one.x;
	[MAPPING0]
		oTexture0.x=med.x+med.x*tNorm.x;
		oTexture0.y=med.x+med.x*tNorm.y;
	[RENDER_STATE]
		ShadeMode	Smooth
		Texture[0]	tex
		ColorOp[0]	Modulate
		ColorArg1[0]	Texture
		ColorArg2[0]	Diffuse
		AlphaOp[0]	SelectArg2
		AlphaArg2[0]	Diffuse
		ColorOp[1]	Disable
		AlphaOp[1]	Disable
		Cull	Ccw
		ZBuffer	True
		ZBufferWrite	True
		TextureCoordinate[0]	TexCoo0
[END]
