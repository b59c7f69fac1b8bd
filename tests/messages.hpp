// The messages the plug-ins document, as users see them. Tests and fuzz
// oracles check against these texts, never against the plug-ins' own
// constants, so that a changed message is caught.
#pragma once

namespace messages {

inline constexpr const char* kOneInput = "Exactly one input arguments required.";
inline constexpr const char* kTwoInputs = "Exactly two input arguments required.";
inline constexpr const char* kTooMany = "Too many output arguments.";
inline constexpr const char* kClass = "sorry class not supported!";
inline constexpr const char* kInternal = "Internal error";
inline constexpr const char* kTooLarge = "Input is too large.";
inline constexpr const char* kMoreRows = "Input must not have more rows than columns.";
inline constexpr const char* kOrderNotScalar = "Order must be a numeric scalar.";
inline constexpr const char* kOrderNegative = "Order must not be negative.";
inline constexpr const char* kTooShort = "Packed vector is too short for the order.";
inline constexpr const char* kDimensions = "number of dimensions of input must be at least 2 !\n";
// Octave's words for a refused allocation, with the bytes asked for.
inline constexpr const char* kOutOfMemory = "failed to allocate %llu bytes of memory";
// Octave only: a call that would store an output the plug-in leaves unset.
inline constexpr const char* kUnsetOutputWanted =
    "Only the first output is set: request it alone, or ignore the others with ~.";
// The stand-in host's own message when it cannot create an output.
inline constexpr const char* kHostOutOfMemory = "host: out of memory";
inline constexpr const char* kWarning = " Error ALL Dimension should be used for symunpack ! \n";

}  // namespace messages
