// The values of each plug-in's output, as bytes, by the tests' plain
// references (tests/*_reference.hpp), for outputs that the oracles have found
// made and of at least one element. Built without the coverage the fuzzers
// steer by: the references' loops would reward nothing but new sizes.
#pragma once

#include <cstdint>
#include <vector>

struct mxArray_tag;

namespace fuzz {

using Bytes = std::vector<unsigned char>;

// The m-by-m leading block of `a` packed as a triangle of order m, then zeros
// up to `count` elements.
Bytes sympack_values(const mxArray_tag* a, std::int32_t m, std::int64_t count);
// The n-by-n matrix unpacked from the first elements of `v`.
Bytes symunpack_values(const mxArray_tag* v, std::int32_t n);
// One table for each of the `planes` h-by-w planes of `x`.
Bytes summed_area_stack_values(const mxArray_tag* x, std::int64_t planes);
// One stack of pair planes for each of the `blocks` h-by-w-by-c blocks of `x`.
Bytes channel_products_values(const mxArray_tag* x, std::int64_t c, std::int64_t blocks);

}  // namespace fuzz
