#pragma once
// Arithmetic on the vector types, shared by every kernel.

TESSALINE_HD float4 operator+(const float4& a, const float4& b) {
    return make_float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
TESSALINE_HD float4 operator-(const float4& a, const float4& b) {
    return make_float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
TESSALINE_HD float4 operator*(const float4& a, float s) { return make_float4(a.x * s, a.y * s, a.z * s, a.w * s); }
TESSALINE_HD float4 operator*(float s, const float4& a) { return a * s; }
TESSALINE_HD float4 operator*(const float4& a, const float4& b) {
    return make_float4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
TESSALINE_HD float2 operator+(const float2& a, const float2& b) { return make_float2(a.x + b.x, a.y + b.y); }
TESSALINE_HD float2 operator-(const float2& a, const float2& b) { return make_float2(a.x - b.x, a.y - b.y); }
TESSALINE_HD float2 operator*(const float2& a, float s) { return make_float2(a.x * s, a.y * s); }
TESSALINE_HD float2 operator*(float s, const float2& a) { return a * s; }
