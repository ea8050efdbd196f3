// Records of the RSP state as the display-list interpreter stores them, and the matrices of the
// renderer: 4x4 floats stored row by row, applied to row vectors ((p, 1) x M).
#ifndef RSP_RECORDS_HLSLI
#define RSP_RECORDS_HLSLI

struct RSPViewport {
    float3 scale;
    float scalePadding;
    float3 translate;
    float translatePadding;
};

struct RSPFog {
    float mul;
    float offset;
};

struct RSPLight {
    float3 posDir;
    uint kc;
    float3 col;
    uint kl;
    float3 colc;
    uint kq;
};

struct RSPLookAt {
    float3 x;
    float xPadding;
    float3 y;
    float yPadding;
};

struct Matrix {
    row_major float4x4 m;
};

// A direction transformed by M from the other side: M x (d, 0).
float3 TransformDirection(float4x4 m, float3 d) { return mul(m, float4(d, 0.0)).xyz; }

float3 NormalizeIfNotZero(float3 v) {
    const float l = length(v);
    return l > 0.0 ? v / l : v;
}

#endif
