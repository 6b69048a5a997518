# Two passes that call user functions and expand macros. Pass 1 calls the function pass 0
# defines as well as its own, each twice, and has a pixel program with a pixel function. The
# tests compile it as written (shader assembly) and with MODEL3 in place of MODEL2X (HLSL).
# The macro envmap and the function facing both name a parameter n on purpose.
[VERTEXFORMAT]
	XYZ NORMAL TEX0
[DEFINES]
	MATRIX WORLD;
	MATRIX VIEWPROJ;
	VECTOR Light;
	VECTOR tint;
	CONST half=0.5,0.5,0.5,0.5;
	TEXTURE tex;
[MACROS]
	envmap(n)
	{
		e=half+half*n;
		e
	};
	average(a,b)
	{
		m=a+b;
		h=m*half;
		h
	};
[TECHNIQUE]	MODEL2X
[PASS0]
	[FUNCTIONS]
		float facing(float3 n, float3 l)
		{
			d=n|l;
			d
		};
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		k=facing(tNorm,Light);
		oDiffuse=tint*k.x;
	[MAPPING0]
		oTexture0=envmap(tNorm);
	[RENDER_STATE]
		ShadeMode	Smooth
		Texture[0]	tex
		ColorOp[0]	Modulate
		ColorArg1[0]	Texture
		ColorArg2[0]	Diffuse
		Cull	Ccw
		ZBuffer	True
		ZBufferWrite	True
[PASS1]
	[FUNCTIONS]
		float4 glow(float4 c, float s)
		{
			g=c*s;
			g
		};
	[POSITION]
		tPos=iPos*4WORLD;
		tNorm=iNorm*3WORLD;
		oPos=tPos*4VIEWPROJ;
	[DIFFUSE]
		k=facing(tNorm,Light);
		oDiffuse=glow(tint,k);
	[SPECULAR]
		q=facing(tPos,tNorm);
		oSpecular=glow(tint,q);
	[MAPPING0]
		e=envmap(tNorm);
		oTexture0=average(tPos,e);
	[PSFUNCTIONS]
		float4 modulate(float4 a, float4 b)
		{
			p=a*b;
			p
		};
	[SHADER]
		t=sample(0,Tex0);
		Out=modulate(t,Diffuse);
	[RENDER_STATE]
		Texture[0]	tex
		Blend	True
		SrcBlend	SrcAlpha
		DstBlend	One
		Cull	Cw
		ZBuffer	True
		ZBufferWrite	False
[END]
