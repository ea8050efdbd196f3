// One colour from the push constants for every pixel.
struct Params {
    float4 color;
};
[[vk::push_constant]] ConstantBuffer<Params> params;

float4 main() : SV_Target0 {
    return params.color;
}
