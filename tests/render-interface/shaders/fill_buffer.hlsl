// Writes output[i] = i * multiplier + addend for every thread.
struct Params {
    uint multiplier;
    uint addend;
};
[[vk::push_constant]] ConstantBuffer<Params> params;
[[vk::binding(0, 0)]] RWStructuredBuffer<uint> output;

[numthreads(64, 1, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    output[id.x] = id.x * params.multiplier + params.addend;
}
