// The full-screen triangle: no vertex buffer; vertices 0, 1, 2 give texture coordinates (0, 0),
// (0, 2), (2, 0), so that one triangle covers the target and 0..1 spans it.
struct VertexOutput {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

VertexOutput VSMain(uint vertexIndex : SV_VertexID) {
    VertexOutput output;
    output.uv = float2(vertexIndex == 2 ? 2.0 : 0.0, vertexIndex == 1 ? 2.0 : 0.0);
    output.position = float4(output.uv.x * 2.0 - 1.0, 1.0 - output.uv.y * 2.0, 1.0, 1.0);
    return output;
}
