// Display-list modifications of screen-space vertices: z (bit 0 of the first word set) or x and
// y as signed 14.2 fixed-point halves of the second word.
struct RSPModifyCB {
    uint modifyCount;
};
[[vk::push_constant]] ConstantBuffer<RSPModifyCB> gConstants;
[[vk::binding(1, 0)]] Buffer<uint> srcModifyPos;
[[vk::binding(2, 0)]] RWStructuredBuffer<float4> screenPos;

[numthreads(64, 1, 1)]
void CSMain(uint3 id : SV_DispatchThreadID) {
    const uint k = id.x;
    if (k >= gConstants.modifyCount) return;
    const uint w0 = srcModifyPos[2 * k];
    const uint w1 = srcModifyPos[2 * k + 1];
    const uint vertex = w0 >> 1;
    if ((w0 & 1u) != 0u) {
        screenPos[vertex].z = float(w1) / 65536.0;
    } else {
        screenPos[vertex].x = float(int(w1) >> 16) * 0.25;
        screenPos[vertex].y = float(int(w1 << 16) >> 16) * 0.25;
    }
}
