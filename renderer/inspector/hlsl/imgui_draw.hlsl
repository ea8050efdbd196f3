// The interface's draw lists: positions in pixels mapped to clip space (y up) by a scale and a
// translation, each vertex colour times the font atlas (white where shapes are drawn).
struct Transform {
    float2 scale;
    float2 translate;
};
[[vk::push_constant]] ConstantBuffer<Transform> transform;

struct VertexIn {
    [[vk::location(0)]] float2 position : POSITION;
    [[vk::location(1)]] float2 uv : TEXCOORD0;
    [[vk::location(2)]] float4 color : COLOR0;
};

struct PixelIn {
    float4 position : SV_Position;
    [[vk::location(0)]] float4 color : COLOR0;
    [[vk::location(1)]] float2 uv : TEXCOORD0;
};

[[vk::binding(0, 0)]] SamplerState atlasSampler : register(s0);
[[vk::binding(1, 0)]] Texture2D<float4> atlas : register(t1);

PixelIn VSMain(VertexIn input) {
    PixelIn output;
    output.position = float4(input.position * transform.scale + transform.translate, 0.0, 1.0);
    output.color = input.color;
    output.uv = input.uv;
    return output;
}

float4 PSMain(PixelIn input) : SV_Target {
    return input.color * atlas.Sample(atlasSampler, input.uv);
}
