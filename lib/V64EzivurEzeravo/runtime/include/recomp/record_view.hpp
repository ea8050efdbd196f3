#pragma once

#include <cstdint>

#include "recomp/rdram.hpp"

namespace recomp {

// Base of the named views over game records in RDRAM. The views are generated from each
// subsystem's record table (recompiled/<folder>/records.tsv): every field gets its offset
// constant once (`kState = 0x04`), a getter, a setter and its address, so no game function
// writes a bare offset. A view is a (base, address) pair, cheap to copy; it owns nothing.
class RecordView {
public:
    RecordView(std::uint8_t* rdram, std::uint32_t address) : rdram_(rdram), address_(address) {}

    std::uint32_t address() const { return address_; }
    std::uint8_t* rdram() const { return rdram_; }

protected:
    std::uint64_t u64(std::uint32_t off) const { return load_u64(rdram_, address_ + off); }
    std::int64_t s64(std::uint32_t off) const { return static_cast<std::int64_t>(u64(off)); }
    std::uint32_t u32(std::uint32_t off) const { return load_u32(rdram_, address_ + off); }
    std::int32_t s32(std::uint32_t off) const { return load_s32(rdram_, address_ + off); }
    std::uint16_t u16(std::uint32_t off) const { return load_u16(rdram_, address_ + off); }
    std::int16_t s16(std::uint32_t off) const { return load_s16(rdram_, address_ + off); }
    std::uint8_t u8(std::uint32_t off) const { return load_u8(rdram_, address_ + off); }
    std::int8_t s8(std::uint32_t off) const { return load_s8(rdram_, address_ + off); }
    float f32(std::uint32_t off) const { return load_f32(rdram_, address_ + off); }
    double f64(std::uint32_t off) const { return load_f64(rdram_, address_ + off); }

    void set_u64(std::uint32_t off, std::uint64_t v) const { store_u64(rdram_, address_ + off, v); }
    void set_s64(std::uint32_t off, std::int64_t v) const { set_u64(off, static_cast<std::uint64_t>(v)); }
    void set_u32(std::uint32_t off, std::uint32_t v) const { store_u32(rdram_, address_ + off, v); }
    void set_s32(std::uint32_t off, std::int32_t v) const { store_s32(rdram_, address_ + off, v); }
    void set_u16(std::uint32_t off, std::uint16_t v) const { store_u16(rdram_, address_ + off, v); }
    void set_s16(std::uint32_t off, std::int16_t v) const { store_s16(rdram_, address_ + off, v); }
    void set_u8(std::uint32_t off, std::uint8_t v) const { store_u8(rdram_, address_ + off, v); }
    void set_s8(std::uint32_t off, std::int8_t v) const { store_s8(rdram_, address_ + off, v); }
    void set_f32(std::uint32_t off, float v) const { store_f32(rdram_, address_ + off, v); }
    void set_f64(std::uint32_t off, double v) const { store_f64(rdram_, address_ + off, v); }

private:
    std::uint8_t* rdram_;
    std::uint32_t address_;
};

}  // namespace recomp
