// A loop-free pixel shader of the form the specialised raster shaders take: the five render
// parameter words as specialisation constants, each copied to a local before use, selecting
// sampling, combining and channel order through branches and a switch.
[[vk::constant_id(0)]] const uint rpOtherModeL = 0;
[[vk::constant_id(1)]] const uint rpOtherModeH = 0;
[[vk::constant_id(2)]] const uint rpColorCombinerL = 0;
[[vk::constant_id(3)]] const uint rpColorCombinerH = 0;
[[vk::constant_id(4)]] const uint rpFlagsValue = 0;

struct Params {
    float4 tint;
};
[[vk::push_constant]] ConstantBuffer<Params> gParams;
[[vk::binding(0, 0)]] Texture2D<float4> gTexture;
[[vk::binding(1, 0)]] SamplerState gSampler;

float4 PSMain(float2 uv : TEXCOORD0) : SV_TARGET {
    uint omL = rpOtherModeL;
    uint omH = rpOtherModeH;
    uint ccL = rpColorCombinerL;
    uint ccH = rpColorCombinerH;
    uint flags = rpFlagsValue;
    float4 c = gParams.tint;
    if ((omL & 0x10u) != 0u) {
        c = gTexture.SampleLevel(gSampler, uv, 0);
    } else {
        c = c * 0.5;
    }
    switch ((omH >> 4) & 3u) {
    case 0: c.r = 1.0; break;
    case 1: c.g = c.g * c.b; break;
    case 2: c.b = 0.25; break;
    default: c.a = 0.0; break;
    }
    if ((flags & 8u) != 0u) c.rgb = c.bgr;
    if (ccL == 3u && ccH > 7u) c = gTexture.SampleLevel(gSampler, uv * 2.0, 0) * c;
    return c;
}
