// The vector unit's lane rules on 128-bit integer registers: eight 16-bit lanes, element k in
// lane k, the accumulator as its three slices. Included by simd_paths.cpp once per instruction
// set, inside that set's namespace and target region; everything it defines belongs to that
// namespace, so no copy of one set's code can stand in for another's at link time.

using V = __m128i;

struct Acc {
    V hi, mid, lo;
};

// A 32-bit product per lane, as its high and low halves.
struct Product {
    V hi, lo;
};

inline V load(const Lanes& l) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.data())); }
inline void store(Lanes& l, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(l.data()), v); }
inline V ones() { return _mm_set1_epi32(-1); }
inline V splat(std::int16_t x) { return _mm_set1_epi16(x); }

// vt as the element selector e makes it.
inline V select(V vt, unsigned e) {
    const ElementMask& mask = rsp_vector_element_mask()[e & 15u];
    return _mm_shuffle_epi8(vt, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask.data())));
}

// All ones where a < b, unsigned.
inline V less_unsigned(V a, V b) {
    const V bias = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
    return _mm_cmpgt_epi16(_mm_xor_si128(b, bias), _mm_xor_si128(a, bias));
}

inline Product signed_by_signed(V a, V b) { return {_mm_mulhi_epi16(a, b), _mm_mullo_epi16(a, b)}; }
// The mixed high halves: the unsigned one, less the unsigned operand where the signed one is negative.
inline Product signed_by_unsigned(V s, V u) {
    return {_mm_sub_epi16(_mm_mulhi_epu16(s, u), _mm_and_si128(_mm_srai_epi16(s, 15), u)), _mm_mullo_epi16(s, u)};
}

// acc += (hi, mid, lo), carries from slice to slice, the high slice wrapping (modulo 2^48).
inline void add48(Acc& acc, V hi, V mid, V lo) {
    const V low = _mm_add_epi16(acc.lo, lo);
    const V carry0 = less_unsigned(low, acc.lo);
    const V middle = _mm_add_epi16(acc.mid, mid);
    const V carry1 = _mm_or_si128(less_unsigned(middle, acc.mid), _mm_and_si128(carry0, _mm_cmpeq_epi16(middle, ones())));
    acc.lo = low;
    acc.mid = _mm_sub_epi16(middle, carry0);
    acc.hi = _mm_sub_epi16(_mm_add_epi16(acc.hi, hi), carry1);
}

// A 32-bit product, sign-extended, as slices (high, middle, low).
inline void add_product(Acc& acc, const Product& p) { add48(acc, _mm_srai_epi16(p.hi, 15), p.hi, p.lo); }

// clamp16(acc >> 16): the middle and high slices as 32-bit lanes, packed with signed saturation.
inline V clamped_middle(const Acc& acc) {
    return _mm_packs_epi32(_mm_unpacklo_epi16(acc.mid, acc.hi), _mm_unpackhi_epi16(acc.mid, acc.hi));
}
// The VMADN rule: the low slice when acc >> 16 fits in 16 signed bits, else 0 (negative) or 0xFFFF.
inline V clamped_low(const Acc& acc) {
    const V fits = _mm_cmpeq_epi16(acc.hi, _mm_srai_epi16(acc.mid, 15));
    const V negative = _mm_srai_epi16(acc.hi, 15);
    return _mm_blendv_epi8(_mm_xor_si128(negative, ones()), acc.lo, fits);
}

// 2 x s(a) x s(b) as slices.
inline Acc doubled_product(V a, V b) {
    const Product p = signed_by_signed(a, b);
    return {_mm_srai_epi16(p.hi, 15), _mm_or_si128(_mm_slli_epi16(p.hi, 1), _mm_srli_epi16(p.lo, 15)),
            _mm_slli_epi16(p.lo, 1)};
}

// VMULF's lanes: acc = 2ab + 0x8000 (bit 15 of the low slice flips; its carry runs on).
inline V multiply_fraction(Acc& acc, V a, V b) {
    acc = doubled_product(a, b);
    const V carry0 = _mm_srai_epi16(acc.lo, 15);
    acc.lo = _mm_xor_si128(acc.lo, _mm_set1_epi16(static_cast<std::int16_t>(0x8000)));
    const V carry1 = _mm_and_si128(carry0, _mm_cmpeq_epi16(acc.mid, ones()));
    acc.mid = _mm_sub_epi16(acc.mid, carry0);
    acc.hi = _mm_sub_epi16(acc.hi, carry1);
    return clamped_middle(acc);
}
inline V accumulate_fraction(Acc& acc, V a, V b) {
    const Acc p = doubled_product(a, b);
    add48(acc, p.hi, p.mid, p.lo);
    return clamped_middle(acc);
}

// clamp16 of a 32-bit lane sum a + b + c (c 0 or 1 per lane), through 32-bit lanes.
inline V clamped_sum(V a, V b, V c, bool subtract) {
    const auto widen_low = [](V x) { return _mm_cvtepi16_epi32(x); };
    const auto widen_high = [](V x) { return _mm_cvtepi16_epi32(_mm_srli_si128(x, 8)); };
    V low, high;
    if (subtract) {
        low = _mm_sub_epi32(_mm_sub_epi32(widen_low(a), widen_low(b)), widen_low(c));
        high = _mm_sub_epi32(_mm_sub_epi32(widen_high(a), widen_high(b)), widen_high(c));
    } else {
        low = _mm_add_epi32(_mm_add_epi32(widen_low(a), widen_low(b)), widen_low(c));
        high = _mm_add_epi32(_mm_add_epi32(widen_high(a), widen_high(b)), widen_high(c));
    }
    return _mm_packs_epi32(low, high);
}

// ---- The operations over a unit's registers.

struct Operands {
    V a, b;
    Acc acc;
};
inline Operands operands(const RspVectorUnit& u, int vs, int vt, unsigned e) {
    return {load(u.v[vs]), select(load(u.v[vt]), e), {load(u.acc_hi), load(u.acc_mid), load(u.acc_lo)}};
}
inline void finish(RspVectorUnit& u, int vd, V result, const Acc& acc) {
    store(u.acc_hi, acc.hi);
    store(u.acc_mid, acc.mid);
    store(u.acc_lo, acc.lo);
    store(u.v[vd], result);
}
inline void clear_vco(RspVectorUnit& u) {
    store(u.vco_carry, _mm_setzero_si128());
    store(u.vco_not_equal, _mm_setzero_si128());
}

void vmulf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    const V r = multiply_fraction(o.acc, o.a, o.b);
    finish(u, vd, r, o.acc);
}
void vmacf(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    const V r = accumulate_fraction(o.acc, o.a, o.b);
    finish(u, vd, r, o.acc);
}
void vmudl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    const Operands o = operands(u, vs, vt, e);
    const Acc acc{_mm_setzero_si128(), _mm_setzero_si128(), _mm_mulhi_epu16(o.a, o.b)};
    finish(u, vd, acc.lo, acc);
}
void vmudm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    const Operands o = operands(u, vs, vt, e);
    const Product p = signed_by_unsigned(o.a, o.b);
    finish(u, vd, p.hi, {_mm_srai_epi16(p.hi, 15), p.hi, p.lo});
}
void vmudn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    const Operands o = operands(u, vs, vt, e);
    const Product p = signed_by_unsigned(o.b, o.a);
    finish(u, vd, p.lo, {_mm_srai_epi16(p.hi, 15), p.hi, p.lo});
}
void vmudh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    const Operands o = operands(u, vs, vt, e);
    const Product p = signed_by_signed(o.a, o.b);
    const V r = _mm_packs_epi32(_mm_unpacklo_epi16(p.lo, p.hi), _mm_unpackhi_epi16(p.lo, p.hi));
    finish(u, vd, r, {p.hi, p.lo, _mm_setzero_si128()});
}
void vmadm(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    add_product(o.acc, signed_by_unsigned(o.a, o.b));
    finish(u, vd, clamped_middle(o.acc), o.acc);
}
void vmadn(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    add_product(o.acc, signed_by_unsigned(o.b, o.a));
    finish(u, vd, clamped_low(o.acc), o.acc);
}
void vmadh(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    const Product p = signed_by_signed(o.a, o.b);
    add48(o.acc, p.hi, p.lo, _mm_setzero_si128());
    finish(u, vd, clamped_middle(o.acc), o.acc);
}

void add_or_subtract(RspVectorUnit& u, int vd, int vs, int vt, unsigned e, bool subtract) {
    Operands o = operands(u, vs, vt, e);
    const V carry = _mm_srli_epi16(load(u.vco_carry), 15);
    o.acc.lo = subtract ? _mm_sub_epi16(_mm_sub_epi16(o.a, o.b), carry) : _mm_add_epi16(_mm_add_epi16(o.a, o.b), carry);
    finish(u, vd, clamped_sum(o.a, o.b, carry, subtract), o.acc);
    clear_vco(u);
}
void vadd(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { add_or_subtract(u, vd, vs, vt, e, false); }
void vsub(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) { add_or_subtract(u, vd, vs, vt, e, true); }
void vsubc(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    o.acc.lo = _mm_sub_epi16(o.a, o.b);
    finish(u, vd, o.acc.lo, o.acc);
    store(u.vco_carry, less_unsigned(o.a, o.b));
    store(u.vco_not_equal, _mm_xor_si128(_mm_cmpeq_epi16(o.a, o.b), ones()));
}
void vand(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    o.acc.lo = _mm_and_si128(o.a, o.b);
    finish(u, vd, o.acc.lo, o.acc);
}
void vxor(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    o.acc.lo = _mm_xor_si128(o.a, o.b);
    finish(u, vd, o.acc.lo, o.acc);
}
void vge(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    const V both = _mm_and_si128(load(u.vco_carry), load(u.vco_not_equal));
    const V ge = _mm_or_si128(_mm_cmpgt_epi16(o.a, o.b), _mm_andnot_si128(both, _mm_cmpeq_epi16(o.a, o.b)));
    o.acc.lo = _mm_blendv_epi8(o.b, o.a, ge);
    finish(u, vd, o.acc.lo, o.acc);
    store(u.vcc_compare, ge);
    store(u.vcc_clip, _mm_setzero_si128());
    clear_vco(u);
}
void vcl(RspVectorUnit& u, int vd, int vs, int vt, unsigned e) {
    Operands o = operands(u, vs, vt, e);
    const V c = load(u.vco_carry), n = load(u.vco_not_equal), x = load(u.vce);
    const V t = _mm_sub_epi16(_mm_xor_si128(o.b, c), c);  // -vt where the carry is set
    const V diff0 = _mm_cmpeq_epi16(_mm_sub_epi16(o.a, t), _mm_setzero_si128());
    const V ncarry = _mm_cmpeq_epi16(_mm_adds_epu16(o.a, o.b), _mm_sub_epi16(o.a, t));
    const V le_new = _mm_or_si128(_mm_and_si128(x, _mm_or_si128(ncarry, diff0)),
                                  _mm_andnot_si128(x, _mm_and_si128(ncarry, diff0)));
    const V le = _mm_blendv_epi8(load(u.vcc_compare), le_new, _mm_andnot_si128(n, c));
    const V ge_new = _mm_cmpeq_epi16(_mm_max_epu16(o.a, o.b), o.a);
    const V ge = _mm_blendv_epi8(load(u.vcc_clip), ge_new, _mm_xor_si128(_mm_or_si128(c, n), ones()));
    o.acc.lo = _mm_blendv_epi8(o.a, t, _mm_blendv_epi8(ge, le, c));
    finish(u, vd, o.acc.lo, o.acc);
    store(u.vcc_compare, le);
    store(u.vcc_clip, ge);
    clear_vco(u);
    store(u.vce, _mm_setzero_si128());
}
void vsar(RspVectorUnit& u, int vd, AccSlice slice) {
    u.v[vd] = slice == AccSlice::kHigh ? u.acc_hi : slice == AccSlice::kMiddle ? u.acc_mid : u.acc_lo;
}

const VectorOps& vector_ops() {
    static const VectorOps ops = {vmulf, vmacf, vmudl, vmudm, vmudn, vmudh, vmadm, vmadn, vmadh,
                                  vadd,  vsub,  vsubc, vand,  vxor,  vge,   vcl,   vsar};
    return ops;
}
