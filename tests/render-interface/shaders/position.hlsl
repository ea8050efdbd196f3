// Passes a 2D position from vertex buffer slot 0 through.
struct VertexInput {
    [[vk::location(0)]] float2 position : POSITION;
};

float4 main(VertexInput input) : SV_Position {
    return float4(input.position, 0.0, 1.0);
}
