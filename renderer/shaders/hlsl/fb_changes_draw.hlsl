// Draws the changed pixels of a change image into a render target; unchanged pixels are
// discarded. DEPTH writes the depth of the change image (and a zero colour) instead.
struct FbChangesDrawCommonCB {
    uint2 Resolution;
};
[[vk::push_constant]] ConstantBuffer<FbChangesDrawCommonCB> gConstants;
[[vk::binding(1, 0)]] Texture2D<float4> gColor;
[[vk::binding(2, 0)]] Texture2D<float> gDepth;
[[vk::binding(3, 0)]] Texture2D<uint> gBoolean;

#if DEPTH
float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0, out float depth : SV_Depth) : SV_Target {
#else
float4 PSMain(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target {
#endif
    const uint2 resolution = gConstants.Resolution;
    const int3 t = int3(uint2(uv * float2(resolution)), 0);
    if (gBoolean.Load(t) == 0u) discard;
#if DEPTH
    depth = gDepth.Load(t);
    return float4(0.0, 0.0, 0.0, 0.0);
#else
    return gColor.Load(t);
#endif
}
