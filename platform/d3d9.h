// Our own Direct3D 9 declarations: the interfaces, enumerations and records the engine calls, with
// the names it uses and Direct3D's numeric values. The interfaces are plain classes without data;
// each object is a record of the device layer (d3d9_internal.h) drawn by the backend chosen when
// the Direct3D object is made: OpenGL 3.3 in a window or headless, or the null backend for tests.
#pragma once

#include "platform/win32_types.h"

#include <cstdint>

// ---- Result codes -------------------------------------------------------------------------------
#define D3D_OK S_OK
// The top bit marks failure, so after the cast each code is a negative HRESULT that FAILED
// catches. 0x88760866 is facility 0x876 with code 2150.
#define D3DERR_NOTFOUND static_cast<HRESULT>(0x88760866u)
#define D3DERR_DEVICELOST static_cast<HRESULT>(0x88760868u)
// Differs from D3DERR_DEVICELOST in what the caller can do: a lost device has to be waited for,
// while this code says that Reset may now be tried.
#define D3DERR_DEVICENOTRESET static_cast<HRESULT>(0x88760869u)
#define D3DERR_NOTAVAILABLE static_cast<HRESULT>(0x8876086Au)
#define D3DERR_INVALIDCALL static_cast<HRESULT>(0x8876086Cu)
#define D3DERR_OUTOFVIDEOMEMORY static_cast<HRESULT>(0x8876017Cu)

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// ---- Enumerations -------------------------------------------------------------------------------
enum D3DFORMAT : uint32_t {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_R8G8B8 = 20,
  // Format names list channels from the highest bits down, so this one is 0xAARRGGBB in a DWORD
  // and B, G, R, A in little-endian memory.
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  // Red has bits 11 to 15, green 5 to 10 and blue 0 to 4, so full green alone is 0x07E0.
  D3DFMT_R5G6B5 = 23,
  D3DFMT_X1R5G5B5 = 24,
  D3DFMT_A4R4G4B4 = 26,
  D3DFMT_D32 = 71,
  // Depth and stencil share 32 bits. D3DFMT_D24X8 has the same size but no stencil, so stencil
  // states need this format.
  D3DFMT_D24S8 = 75,
  D3DFMT_D24X8 = 77,
  D3DFMT_D16 = 80,
  // Describes the elements of an index buffer, four bytes each, and not pixels.
  D3DFMT_INDEX32 = 102,
};

// In Direct3D, default-pool resources must be released before Reset and made again after it, while
// managed ones survive it.
enum D3DPOOL : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1 };

enum D3DDEVTYPE : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

enum D3DRESOURCETYPE : uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };

enum D3DMULTISAMPLE_TYPE : uint32_t { D3DMULTISAMPLE_NONE = 0 };

enum D3DSWAPEFFECT : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2 };

enum D3DBACKBUFFER_TYPE : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

// A list takes three vertices per triangle; a strip or fan takes two more than its triangles. Four
// triangles need 12 vertices as a list and 6 as a strip.
enum D3DPRIMITIVETYPE : uint32_t {
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : uint32_t {
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  // Far from the other two because Direct3D numbers a range of world matrices from here; a table
  // indexed directly by these values would need 257 entries.
  D3DTS_WORLD = 256,
};

enum D3DLIGHTTYPE : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_DIRECTIONAL = 3 };

// The values are sparse, so a table indexed by state must reach D3DRS_DEPTHBIAS, the highest here:
// 196 entries.
enum D3DRENDERSTATETYPE : uint32_t {
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  // The value names the winding that is dropped, not the one that is kept.
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  // A reference from 0 to 255, which D3DRS_ALPHAFUNC compares with the pixel's alpha when the
  // alpha test is on.
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  // Applies when both tests pass. D3DRS_STENCILFAIL covers a failed stencil test, and
  // D3DRS_STENCILZFAIL a passed stencil test followed by a failed depth test.
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  // Masks both the reference and the stored value before they are compared; D3DRS_STENCILWRITEMASK
  // separately limits which bits an operation may change.
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_WRAP0 = 128,
  D3DRS_WRAP1 = 129,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_CLIPPLANEENABLE = 152,
  // Like D3DRS_DEPTHBIAS, takes the bit pattern of a float in its DWORD: 1.0f is passed as
  // 0x3F800000, not as 1.
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_ANTIALIASEDLINEENABLE = 176,
  D3DRS_TWOSIDEDSTENCILMODE = 185,
  D3DRS_CCW_STENCILFAIL = 186,
  D3DRS_CCW_STENCILZFAIL = 187,
  D3DRS_CCW_STENCILPASS = 188,
  D3DRS_CCW_STENCILFUNC = 189,
  D3DRS_DEPTHBIAS = 195,
};

enum D3DZBUFFERTYPE : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1 };
enum D3DFILLMODE : uint32_t { D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DCULL : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DVERTEXBLENDFLAGS : uint32_t { D3DVBF_DISABLE = 0 };

// The incoming value stands on the left, so LESS passes when the new depth is below the stored
// one. Each value less one is a set of bits, 1 for less, 2 for equal and 4 for greater: LESSEQUAL
// is 4, and 4 - 1 = 3 = 1 + 2.
enum D3DCMPFUNC : uint32_t {
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};

enum D3DBLEND : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  // As source factor with D3DBLEND_INVSRCALPHA as destination factor this gives ordinary
  // transparency: alpha 0.25 keeps a quarter of the new colour and three quarters of the old.
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DSTENCILOP : uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  // Stops at the largest stencil value, where D3DSTENCILOP_INCR wraps: from 255 in an 8-bit
  // stencil, this stays at 255 and INCR gives 0.
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8,
};

#define D3DWRAPCOORD_0 1u
#define D3DWRAPCOORD_1 2u

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  // Picks the vertex's texture coordinate set for the stage, so two stages can share one set.
  D3DTSS_TEXCOORDINDEX = 11,
};

enum D3DTEXTUREOP : uint32_t {
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  // Doubles the product and clamps it to 1, so 0.5 by 0.8 gives 0.8 where D3DTOP_MODULATE gives
  // 0.4.
  D3DTOP_MODULATE2X = 5,
  D3DTOP_ADD = 7,
  // Adds the arguments and subtracts 0.5, so an argument of 0.5 leaves the other unchanged.
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_DOTPRODUCT3 = 24,
};

// Keeps the source selector and drops the modifier bits above it. D3DTA_DIFFUSE is 0, so it has to
// be tested by comparing the masked value, not as a flag.
#define D3DTA_SELECTMASK 0x0000000fu
#define D3DTA_DIFFUSE 0x00000000u
// The result of the stage before; at stage 0, which has none, it is the diffuse colour.
#define D3DTA_CURRENT 0x00000001u
#define D3DTA_TEXTURE 0x00000002u
#define D3DTA_SPECULAR 0x00000004u

enum D3DSAMPLERSTATETYPE : uint32_t {
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
};

enum D3DTEXTUREADDRESS : uint32_t { D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 3 };
enum D3DTEXTUREFILTERTYPE : uint32_t {
  // As the mip filter this turns mipmapping off, and only the top level is sampled.
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
};

// Flexible vertex format bits.
#define D3DFVF_XYZ 0x002u
// Marks vertices already in screen space, with four floats of position instead of three; it
// replaces D3DFVF_XYZ and skips transform and lighting.
#define D3DFVF_XYZRHW 0x004u
#define D3DFVF_NORMAL 0x010u
// One packed D3DCOLOR. With position, normal and one pair of texture coordinates, a vertex is 12 +
// 12 + 4 + 8 = 36 bytes, and its format is 0x152.
#define D3DFVF_DIFFUSE 0x040u
#define D3DFVF_TEX1 0x100u
#define D3DFVF_TEX3 0x300u
// The texture count is a number in bits 8 to 11, not a set of flags: (0x300 & 0xf00) >> 8 = 3.
#define D3DFVF_TEXCOUNT_MASK 0xf00u
#define D3DFVF_TEXCOUNT_SHIFT 8

#define D3DUSAGE_RENDERTARGET 0x00000001u
#define D3DUSAGE_DEPTHSTENCIL 0x00000002u
#define D3DUSAGE_WRITEONLY 0x00000008u
#define D3DUSAGE_DYNAMIC 0x00000200u

#define D3DLOCK_READONLY 0x00000010u
// Gives up the old contents, so the caller must write again whatever it will draw from; in return
// the lock need not wait for drawing that still uses them.
#define D3DLOCK_DISCARD 0x00002000u
// Leaves the locked area out of the texture's dirty region, so the caller has to report its
// changes through AddDirtyRect.
#define D3DLOCK_NO_DIRTY_UPDATE 0x00008000u

#define D3DCLEAR_TARGET 0x00000001u
#define D3DCLEAR_ZBUFFER 0x00000002u
#define D3DCLEAR_STENCIL 0x00000004u

#define D3DCREATE_FPU_PRESERVE 0x00000002u
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020u
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040u
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080u

#define D3DPRESENTFLAG_LOCKABLE_BACKBUFFER 0x00000001u

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000u
#define D3DPRESENT_INTERVAL_ONE 0x00000001u
#define D3DPRESENT_INTERVAL_TWO 0x00000002u
// The intervals are separate bits, so three refreshes is 4 and not 3.
#define D3DPRESENT_INTERVAL_THREE 0x00000004u
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000u

// The bit's place is the operation's value less one: D3DTOP_DOTPRODUCT3 is 24, and 1 << 23 is
// 0x00800000.
#define D3DTEXOPCAPS_DOTPRODUCT3 0x00800000u

// The high word tells pixel shaders from vertex shaders, and the low word orders versions within a
// kind: (1, 4) gives 0xFFFF0104, below (2, 0) at 0xFFFF0200.
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | ((major) << 8) | (minor))
#define D3DSHADER_VERSION_MAJOR(version) (((version) >> 8) & 0xFFu)
#define D3DSHADER_VERSION_MINOR(version) ((version)&0xFFu)

// ---- Records ------------------------------------------------------------------------------------
typedef DWORD D3DCOLOR;  // 0xAARRGGBB: bytes B, G, R, A in memory

struct D3DCOLORVALUE {
  float r, g, b, a;
};

struct D3DVECTOR {
  float x, y, z;
};

// Both views share the same 16 floats, the names counting from 1 and the array from 0, so _41 is
// m[3][0]. Direct3D multiplies row vectors from the left, which puts a translation in _41 to _43.
struct D3DMATRIX {
  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

struct D3DVIEWPORT9 {
  DWORD X, Y, Width, Height;
  float MinZ, MaxZ;
};

struct D3DMATERIAL9 {
  D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
  float Power;
};

struct D3DLIGHT9 {
  D3DLIGHTTYPE Type;
  D3DCOLORVALUE Diffuse, Specular, Ambient;
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float Range;
  // The light is divided by A0 + A1 * d + A2 * d * d at distance d: with 1, 0 and 0.25, a point 2
  // units away gets half. All three at zero would divide by zero.
  float Attenuation0, Attenuation1, Attenuation2;
};

// Pitch is the byte distance between rows and may exceed the width in bytes, so row y starts at
// pBits + y * Pitch.
struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};

struct D3DDISPLAYMODE {
  UINT Width, Height, RefreshRate;
  D3DFORMAT Format;
};

struct D3DCAPS9 {
  DWORD TextureOpCaps;
  DWORD MaxTextureWidth;
  DWORD MaxSimultaneousTextures;
  DWORD VertexShaderVersion;
  DWORD PixelShaderVersion;
  DWORD StencilCaps;
};

// D3DCAPS9::StencilCaps: the stencil operations, and two-sided stencil (D3DRS_TWOSIDEDSTENCILMODE
// with the D3DRS_CCW_STENCIL* states for counter-clockwise faces).
#define D3DSTENCILCAPS_KEEP 0x00000001u
// Each operation's bit is its D3DSTENCILOP value less one, so REPLACE, 3, is 1 << 2. The two-sided
// flag takes the next bit after the eight operations.
#define D3DSTENCILCAPS_ZERO 0x00000002u
#define D3DSTENCILCAPS_REPLACE 0x00000004u
#define D3DSTENCILCAPS_INCRSAT 0x00000008u
#define D3DSTENCILCAPS_DECRSAT 0x00000010u
#define D3DSTENCILCAPS_INVERT 0x00000020u
#define D3DSTENCILCAPS_INCR 0x00000040u
#define D3DSTENCILCAPS_DECR 0x00000080u
#define D3DSTENCILCAPS_TWOSIDED 0x00000100u

struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  // Counts only when EnableAutoDepthStencil is set, in which case the device makes the depth
  // surface itself.
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};

// ---- Interfaces ---------------------------------------------------------------------------------
// Every Get that hands out an object takes a reference the caller releases.
struct IDirect3DDevice9;
struct IDirect3DVertexDeclaration9;  // never made: only SetVertexDeclaration(NULL) is used

// No method is virtual, so there is no vtable and a call is bound by the pointer's static type. An
// object from the system's own Direct3D cannot be used through these declarations.
struct IDirect3DBaseTexture9 {
  ULONG AddRef();
  ULONG Release();
};

struct IDirect3DSurface9 {
  ULONG AddRef();
  ULONG Release();
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect();
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT UnlockRect(UINT level);
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
  HRESULT AddDirtyRect(const RECT* rect);
};

struct IDirect3DVertexBuffer9 {
  ULONG AddRef();
  ULONG Release();
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
};

struct IDirect3DIndexBuffer9 {
  ULONG AddRef();
  ULONG Release();
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
  HRESULT Unlock();
};

struct IDirect3DDevice9 {
  ULONG AddRef();
  ULONG Release();

  // Loss, reset, frame
  HRESULT TestCooperativeLevel();
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Present(const RECT* source, const RECT* dest, HWND window, const void* dirty_region);
  // A count of 0 with null rects clears the whole viewport; the flags choose which of colour, z
  // and stencil are used.
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR colour, float z,
                DWORD stencil);

  // Targets and viewport
  HRESULT GetBackBuffer(UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface);
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL discard,
                                    IDirect3DSurface9** surface, void* shared);
  HRESULT SetViewport(const D3DVIEWPORT9* viewport);
  HRESULT GetViewport(D3DVIEWPORT9* viewport);

  // Resources
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, void* shared);
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, void* shared);
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, void* shared);

  // Fixed-function state
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix);
  HRESULT SetMaterial(const D3DMATERIAL9* material);
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
  HRESULT LightEnable(DWORD index, BOOL enable);
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture);

  // Input
  HRESULT SetFVF(DWORD fvf);
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer);

  // Drawing
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count);
  // base_vertex is added to each index after it is read: with a base of 100, index 5 fetches
  // vertex 105. min_index and vertex_count describe the range before that addition.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT base_vertex, UINT min_index,
                               UINT vertex_count, UINT start_index, UINT primitive_count);
  // Takes vertices straight from the caller's memory, which must hold as many as the primitive
  // type needs: a strip of 4 triangles reads 6 * stride bytes.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitive_count, const void* vertices,
                          UINT stride);
};

struct IDirect3D9 {
  ULONG AddRef();
  ULONG Release();
  UINT GetAdapterCount();
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display_format,
                          D3DFORMAT back_buffer_format, BOOL windowed);
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                            D3DRESOURCETYPE resource_type, D3DFORMAT check_format);
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format,
                                 D3DFORMAT render_target_format, D3DFORMAT depth_format);
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus_window, DWORD behaviour_flags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);
};

// Null when the video backend cannot start.
IDirect3D9* Direct3DCreate9(UINT sdk_version);
