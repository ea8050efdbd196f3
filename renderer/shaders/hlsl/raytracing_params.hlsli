// The tone-mapping and motion-blur parameters of the lighting path, as the ray-tracing passes
// share them in their constant buffer.
#ifndef RAYTRACING_PARAMS_HLSLI
#define RAYTRACING_PARAMS_HLSLI
struct RaytracingParams {
    float tonemapExposure;
    float tonemapWhite;
    float tonemapBlack;
    float motionBlurStrength;
    uint motionBlurSamples;
    uint padding0;
    uint padding1;
    uint padding2;
};
#endif
