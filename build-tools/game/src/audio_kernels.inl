// The audio microcode's block loops on 128-bit registers (audio_kernels.hpp), over the lane
// rules of vector_lanes.inl. Included by simd_paths.cpp after it, in the same namespace and
// target region.
//
// An aligned 16-byte block of data memory holds its eight elements with each pair swapped (the
// byte order of a host word): lane-wise loops keep them that way and only loops that cross
// lanes, or registers left for later commands, put them in element order.

inline V load_block(std::uint32_t a) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(recomp::rsp_dmem + a)); }
inline void store_block(std::uint32_t a, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(recomp::rsp_dmem + a), v); }
// Block order to element order and back.
inline V swap_pairs(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1); }

// VMULF's result alone: clamp16((2ab + 0x8000) >> 16); only (-32768)^2 passes the rounded
// high half's range.
inline V fraction_product(V a, V b) {
    const V min = _mm_set1_epi16(-32768);
    return _mm_xor_si128(_mm_mulhrs_epi16(a, b), _mm_and_si128(_mm_cmpeq_epi16(a, min), _mm_cmpeq_epi16(b, min)));
}

// VMULF(x, k) then VMACF(in, g): clamp16((2xk + 0x8000 + 2 in g) >> 16) = clamp16((xk + in g + 0x4000) >> 15).
// xk + in g reaches 2^31 only when all four are -32768, where the 32-bit sum wraps to INT32_MIN.
inline V fraction_sum(V x, V k, V in, V g) {
    const V wrapped = _mm_set1_epi32(INT32_MIN);
    const V overflow = _mm_set1_epi32(0x10000);
    const V round = _mm_set1_epi32(0x4000);
    const V low = _mm_madd_epi16(_mm_unpacklo_epi16(x, in), _mm_unpacklo_epi16(k, g));
    const V high = _mm_madd_epi16(_mm_unpackhi_epi16(x, in), _mm_unpackhi_epi16(k, g));
    const V low_shifted = _mm_blendv_epi8(_mm_srai_epi32(_mm_add_epi32(low, round), 15), overflow,
                                          _mm_cmpeq_epi32(low, wrapped));
    const V high_shifted = _mm_blendv_epi8(_mm_srai_epi32(_mm_add_epi32(high, round), 15), overflow,
                                           _mm_cmpeq_epi32(high, wrapped));
    return _mm_packs_epi32(low_shifted, high_shifted);
}

void mix(RspVectorUnit& vu, std::uint32_t in, std::uint32_t out, std::uint32_t halves, std::int16_t gain,
         std::int16_t keep) {
    const V k = splat(keep), g = splat(gain);
    V input = _mm_setzero_si128(), x = _mm_setzero_si128();
    for (std::uint32_t h = 0; h < halves; h++, in += 16, out += 16) {
        input = load_block(in);
        x = fraction_sum(load_block(out), k, input, g);
        store_block(out, x);
    }
    if (halves != 0) {
        store(vu.v[kVecIn], swap_pairs(input));
        store(vu.v[kVecOut], swap_pairs(x));
    }
}

// ---- Envelope mixer.

struct ChannelLanes {
    V high, low, target, rate;
    bool rising;
};

// volume := clamp(volume x rate), 16.16 by 16.16: with v = high:low and r = rate as 32-bit lanes,
// the accumulator is (v x r) >> 16, so its upper part is the product's high word.
inline void advance(ChannelLanes& c) {
    V top[2], middle[2];
    const V v[2] = {_mm_unpacklo_epi16(c.low, c.high), _mm_unpackhi_epi16(c.low, c.high)};
    for (int h = 0; h < 2; h++) {
        const V even = _mm_mul_epi32(v[h], c.rate);
        const V odd = _mm_mul_epi32(_mm_srli_epi64(v[h], 32), c.rate);
        top[h] = _mm_blend_epi16(_mm_srli_epi64(even, 32), odd, 0xCC);
        middle[h] = _mm_srli_epi32(_mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC), 16);
    }
    V low[2];
    for (int h = 0; h < 2; h++) {
        const V fits = _mm_cmpeq_epi32(_mm_srai_epi32(top[h], 15), _mm_srai_epi32(top[h], 31));
        const V saturated = _mm_andnot_si128(_mm_srai_epi32(top[h], 31), _mm_set1_epi32(0xFFFF));
        low[h] = _mm_blendv_epi8(saturated, middle[h], fits);
    }
    const V high = _mm_packs_epi32(top[0], top[1]);
    c.low = _mm_packus_epi32(low[0], low[1]);
    c.high = c.rising ? _mm_min_epu16(high, c.target) : _mm_max_epi16(high, c.target);
}

void envelope_mix(RspVectorUnit& vu, const EnvelopeMix& m, EnvelopeChannel (&channels)[2]) {
    ChannelLanes c[2];
    for (int i = 0; i < 2; i++) {
        const EnvelopeChannel& ch = channels[i];
        c[i] = {swap_pairs(load(ch.high)), swap_pairs(load(ch.low)), splat(ch.target),
                _mm_set1_epi32(static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(ch.rate_high)) << 16) |
                                                         ch.rate_low)),
                ch.rising};
    }
    const V keep = splat(m.keep), dry = splat(m.dry), wet = splat(m.wet);
    std::uint32_t in = m.in, dry_left = m.dry_left, dry_right = m.dry_right, wet_left = m.wet_left,
                  wet_right = m.wet_right;
    V input = _mm_setzero_si128(), x = _mm_setzero_si128();
    for (std::uint32_t block = 0; block < m.blocks; block++) {
        if (!(m.first_block_keeps_volume && block == 0)) {
            advance(c[0]);
            advance(c[1]);
        }
        input = load_block(in);
        const auto mix_into = [&](std::uint32_t a, const ChannelLanes& ch, V gain) {
            x = fraction_sum(load_block(a), keep, input, fraction_product(ch.high, gain));
            store_block(a, x);
        };
        mix_into(dry_left, c[0], dry);
        mix_into(dry_right, c[1], dry);
        mix_into(wet_left, c[0], wet);
        mix_into(wet_right, c[1], wet);
        in += 16;
        dry_left += 16;
        dry_right += 16;
        if (m.aux) {
            wet_left += 16;
            wet_right += 16;
        }
    }
    for (int i = 0; i < 2; i++) {
        store(channels[i].high, swap_pairs(c[i].high));
        store(channels[i].low, swap_pairs(c[i].low));
    }
    if (m.blocks != 0) {
        store(vu.v[kVecIn], swap_pairs(input));
        store(vu.v[kVecOut], swap_pairs(x));
    }
}

void interleave(RspVectorUnit& vu, std::uint32_t left, std::uint32_t right, std::uint32_t out, std::uint32_t blocks) {
    V l = _mm_setzero_si128(), r = _mm_setzero_si128();
    for (std::uint32_t b = 0; b < blocks; b++, left += 16, right += 16, out += 32) {
        l = swap_pairs(load_block(left));
        r = swap_pairs(load_block(right));
        // Each host word of the output holds left in its upper half, right in its lower.
        store_block(out, _mm_unpacklo_epi16(r, l));
        store_block(out + 16, _mm_unpackhi_epi16(r, l));
    }
    if (blocks != 0) {
        store(vu.v[kVecLeft], l);
        store(vu.v[kVecRight], r);
    }
}

// ---- The recursive filters (ADPCM decode, pole filter): eight outputs of
// A[i] = a[i] p1 + b[i] p2 + sum over j < i of b'[i - 1 - j] x[j] + g x[i] (modulo 2^32), as five
// pair products (p1, p2), (x0, x1) ... (x6, x7) per output lane.

struct FilterCoefficients {
    V pairs[10];  // pair q for lanes 0-3, then lanes 4-7
};

// Lane i of column j (x[j]'s coefficient) is inner[i - 1 - j] below the diagonal, g on it, 0 above.
template <int J>
inline V filter_column(V inner, std::int16_t gain) {
    return _mm_insert_epi16(_mm_slli_si128(inner, 2 * (J + 1)), gain, J);
}

inline FilterCoefficients filter_coefficients(const std::int16_t (&a)[8], const std::int16_t (&b)[8],
                                              const std::int16_t (&inner)[8], std::int16_t gain) {
    const V av = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const V bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const V iv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner));
    const V columns[8] = {filter_column<0>(iv, gain), filter_column<1>(iv, gain), filter_column<2>(iv, gain),
                          filter_column<3>(iv, gain), filter_column<4>(iv, gain), filter_column<5>(iv, gain),
                          filter_column<6>(iv, gain), filter_column<7>(iv, gain)};
    FilterCoefficients f;
    f.pairs[0] = _mm_unpacklo_epi16(av, bv);
    f.pairs[1] = _mm_unpackhi_epi16(av, bv);
    for (int q = 0; q < 4; q++) {
        f.pairs[2 + 2 * q] = _mm_unpacklo_epi16(columns[2 * q], columns[2 * q + 1]);
        f.pairs[3 + 2 * q] = _mm_unpackhi_epi16(columns[2 * q], columns[2 * q + 1]);
    }
    return f;
}

// The sums A of x (element order) after the pair (p1, p2), as lanes 0-3 and 4-7.
inline void filter_sums(const FilterCoefficients& f, V x, V previous, V& low, V& high) {
    low = _mm_madd_epi16(previous, f.pairs[0]);
    high = _mm_madd_epi16(previous, f.pairs[1]);
    const V pairs[4] = {_mm_shuffle_epi32(x, 0x00), _mm_shuffle_epi32(x, 0x55), _mm_shuffle_epi32(x, 0xAA),
                        _mm_shuffle_epi32(x, 0xFF)};
    for (int q = 0; q < 4; q++) {
        low = _mm_add_epi32(low, _mm_madd_epi16(pairs[q], f.pairs[2 + 2 * q]));
        high = _mm_add_epi32(high, _mm_madd_epi16(pairs[q], f.pairs[3 + 2 * q]));
    }
}

// (A x s) >> 16 per 32-bit lane, A and s signed (the result fits 32 bits).
inline V scaled_down(V a, V s) {
    const V even = _mm_mul_epi32(a, s);
    const V odd = _mm_mul_epi32(_mm_srli_epi64(a, 32), s);
    return _mm_blend_epi16(_mm_srli_epi64(even, 16), _mm_slli_epi64(_mm_srli_epi64(odd, 16), 32), 0xCC);
}

// Outputs 6 and 7 of a block as the next block's pair (p1, p2).
inline V next_pair(V y) { return _mm_shuffle_epi32(y, 0xFF); }
inline void split_pair(V pair, std::int16_t& p1, std::int16_t& p2) {
    const std::uint32_t word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pair));
    p1 = static_cast<std::int16_t>(word);
    p2 = static_cast<std::int16_t>(word >> 16);
}
inline V make_pair(std::int16_t p1, std::int16_t p2) {
    return _mm_set1_epi32(static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p2)) << 16) |
                                                    static_cast<std::uint16_t>(p1)));
}

void adpcm(std::uint32_t in, std::uint32_t output, std::uint32_t frames, std::int16_t& p1, std::int16_t& p2,
           const std::int16_t (&mask)[4], const std::int16_t (&multiplier)[4], std::int16_t gain, std::int16_t scale) {
    const V masks = _mm_setr_epi16(mask[0], mask[1], mask[2], mask[3], mask[0], mask[1], mask[2], mask[3]);
    const V multipliers = _mm_setr_epi16(multiplier[0], multiplier[1], multiplier[2], multiplier[3], multiplier[0],
                                         multiplier[1], multiplier[2], multiplier[3]);
    const V scales = _mm_set1_epi32(scale);
    // The coefficients of each codebook entry, on the entry's first use (the book does not change
    // during the command: the output stays clear of it).
    FilterCoefficients entries[16];
    bool built[16] = {};
    V previous = make_pair(p1, p2);
    for (std::uint32_t frame = 0; frame < frames; frame++, in += 9, output += 32) {
        const std::uint8_t header = dmem_load_u8(in);
        const int shift = 12 - (header >> 4);
        const unsigned e = header & 0x0Fu;
        if (!built[e]) {
            alignas(16) std::int16_t b1[8], b2[8];
            const std::uint32_t entry = 0x4C0u + 32u * e;
            _mm_store_si128(reinterpret_cast<__m128i*>(b1), swap_pairs(load_block(entry)));
            _mm_store_si128(reinterpret_cast<__m128i*>(b2), swap_pairs(load_block(entry + 16)));
            entries[e] = filter_coefficients(b1, b2, b2, gain);
            built[e] = true;
        }
        std::int16_t w[4];
        for (std::uint32_t q = 0; q < 4; q++) w[q] = static_cast<std::int16_t>(dmem_load_u16(in + 1 + 2 * q));
        for (int half = 0; half < 2; half++) {
            V x = _mm_setr_epi16(w[2 * half], w[2 * half], w[2 * half], w[2 * half], w[2 * half + 1], w[2 * half + 1],
                                 w[2 * half + 1], w[2 * half + 1]);
            x = _mm_mullo_epi16(_mm_and_si128(x, masks), multipliers);
            if (shift > 0) x = _mm_sra_epi16(x, _mm_cvtsi32_si128(shift));
            V low, high;
            filter_sums(entries[e], x, previous, low, high);
            const V y = _mm_packs_epi32(scaled_down(low, scales), scaled_down(high, scales));
            store_block(output + 16u * static_cast<std::uint32_t>(half), swap_pairs(y));
            previous = next_pair(y);
        }
    }
    split_pair(previous, p1, p2);
}

void pole_filter(std::uint32_t in, std::uint32_t out, std::uint32_t blocks, std::int16_t& l1, std::int16_t& l2,
                 const std::int16_t (&h1)[8], const std::int16_t (&h2)[8], const std::int16_t (&h2s)[8], std::int16_t gain) {
    const FilterCoefficients f = filter_coefficients(h1, h2, h2s, gain);
    V previous = make_pair(l1, l2);
    for (std::uint32_t block = 0; block < blocks; block++, in += 16, out += 16) {
        V low, high;
        filter_sums(f, swap_pairs(load_block(in)), previous, low, high);
        const V y = _mm_packs_epi32(_mm_srai_epi32(low, 14), _mm_srai_epi32(high, 14));  // (A x 4) >> 16
        store_block(out, swap_pairs(y));
        previous = next_pair(y);
    }
    split_pair(previous, l1, l2);
}

// ---- Resample.

// Element 7 in every lane (selector 15), and elements q and q + 4 in lanes 0-3 and 4-7 (selector 4 + q).
inline V element_seven(V x) { return _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF); }
template <int Q>
inline V halves_element(V x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, Q * 0x55), Q * 0x55);
}

// Four samples from data-memory address a (any alignment), in lanes 0-3.
inline V four_samples(std::uint32_t a) {
    const std::uint32_t word = a & 0xFFCu;
    if (word + 16 > 0x1000) {
        return _mm_setr_epi16(dmem_load_s16(a), dmem_load_s16(a, 2), dmem_load_s16(a, 4),
                              dmem_load_s16(a, 6), 0, 0, 0, 0);
    }
    // Big-endian byte n after a is host byte ((a & 3) + n) ^ 3 of the word-aligned block.
    alignas(16) static const std::uint8_t kShuffles[4][16] = {
        {2, 3, 0, 1, 6, 7, 4, 5, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {1, 2, 7, 0, 5, 6, 11, 4, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0, 1, 6, 7, 4, 5, 10, 11, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {7, 0, 5, 6, 11, 4, 9, 10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
    };
    return _mm_shuffle_epi8(load_block(word), _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles[a & 3u])));
}

void resample(RspVectorUnit& vu, ResampleLanes& lanes, std::uint32_t out, std::uint32_t blocks) {
    V integer = load(lanes.integer), fraction = load(lanes.fraction);
    const V k040 = load(lanes.k040), k050 = load(lanes.k050);
    const V gather[4] = {load(lanes.k070), load(lanes.k080), load(lanes.k090), load(lanes.k0a0)};
    const V pitch = splat(static_cast<std::int16_t>(lanes.pitch)), base = splat(static_cast<std::int16_t>(lanes.base));
    const V step = splat(lanes.k060_0), sample_bytes = splat(lanes.k060_2), entry_bytes = splat(lanes.k060_4);
    const V table = splat(0x0C0);
    bool picks = true;
    alignas(16) std::uint8_t lane_of[16];
    for (int k = 0; k < 8; k++) {
        int chosen = -1;
        for (int q = 0; q < 4; q++) {
            const std::uint16_t weight = q == 0 ? lanes.k070[k] : q == 1 ? lanes.k080[k] : q == 2 ? lanes.k090[k] : lanes.k0a0[k];
            if (weight == 1 && chosen < 0) {
                chosen = q;
            } else if (weight != 0) {
                picks = false;
            }
        }
        picks = picks && chosen >= 0;
        const int source = (k < 4 ? 0 : 4) + (chosen < 0 ? 0 : chosen);
        lane_of[2 * k] = static_cast<std::uint8_t>(2 * source);
        lane_of[2 * k + 1] = static_cast<std::uint8_t>(2 * source + 1);
    }
    const V pick = _mm_load_si128(reinterpret_cast<const __m128i*>(lane_of));
    V gathered = _mm_setzero_si128();
    for (std::uint32_t block = 0; block < blocks; block++, out += 16) {
        if (block != 0) {
            // The next eight positions from lane 7's: K050 x (I7:F7) + K040 x pitch.
            const Product start = signed_by_unsigned(k050, element_seven(fraction));
            Acc acc{_mm_srai_epi16(start.hi, 15), start.hi, start.lo};
            const Product whole = signed_by_signed(k050, element_seven(integer));
            add48(acc, whole.hi, whole.lo, _mm_setzero_si128());
            add_product(acc, signed_by_unsigned(k040, pitch));
            integer = clamped_middle(acc);
            add_product(acc, signed_by_unsigned(step, k050));
            fraction = clamped_low(acc);
        }
        // Each lane's input and coefficient addresses, also left in data memory.
        Acc address{};
        add_product(address, signed_by_unsigned(base, k050));
        add_product(address, signed_by_unsigned(sample_bytes, integer));
        const V inputs = clamped_low(address);
        Acc entry{};
        add_product(entry, signed_by_unsigned(entry_bytes, _mm_srli_epi16(fraction, 10)));
        add_product(entry, signed_by_unsigned(table, k050));
        const V coefficients = clamped_low(entry);
        store_block(0xFB0, swap_pairs(inputs));
        store_block(0xFC0, swap_pairs(coefficients));
        alignas(16) std::uint16_t at[8], from[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), inputs);
        _mm_store_si128(reinterpret_cast<__m128i*>(from), coefficients);
        // Four taps per lane, two lanes per register; the saturating pair sums twice give
        // clamp16(clamp16(m0 + m1) + clamp16(m2 + m3)).
        V products[4];
        for (int k = 0; k < 4; k++) {
            const V taps = _mm_unpacklo_epi64(four_samples(at[2 * k]), four_samples(at[2 * k + 1]));
            const V weights = _mm_unpacklo_epi64(four_samples(from[2 * k]), four_samples(from[2 * k + 1]));
            products[k] = fraction_product(taps, weights);
        }
        const V results = _mm_hadds_epi16(_mm_hadds_epi16(products[0], products[1]), _mm_hadds_epi16(products[2], products[3]));
        // Output lane k from results q and q + 4 by the gathering vectors; when they only pick one
        // result per lane (each lane a single 1), a shuffle.
        if (picks) {
            gathered = _mm_shuffle_epi8(results, pick);
        } else {
            Acc sum{};
            add_product(sum, signed_by_unsigned(halves_element<0>(results), gather[0]));
            add_product(sum, signed_by_unsigned(halves_element<1>(results), gather[1]));
            add_product(sum, signed_by_unsigned(halves_element<2>(results), gather[2]));
            add_product(sum, signed_by_unsigned(halves_element<3>(results), gather[3]));
            gathered = clamped_low(sum);
        }
        store_block(out, swap_pairs(gathered));
    }
    if (blocks != 0) store(vu.v[kVecOut], gathered);
    store(lanes.integer, integer);
    store(lanes.fraction, fraction);
}

const AudioKernels& audio_kernels() {
    static const AudioKernels kernels = {mix, envelope_mix, interleave, adpcm, pole_filter, resample};
    return kernels;
}
