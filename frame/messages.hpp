// Every message the plug-ins give their users, in one place; doc/errors.md
// documents them and tests/messages.hpp restates them for the tests.
#pragma once

namespace frame {

// Any plug-in's.
inline constexpr const char* kOneInput = "Exactly one input arguments required.";
inline constexpr const char* kTwoInputs = "Exactly two input arguments required.";
inline constexpr const char* kTooManyOutputs = "Too many output arguments.";
inline constexpr const char* kClassNotSupported = "sorry class not supported!";
inline constexpr const char* kInternalError = "Internal error";
inline constexpr const char* kTooLarge = "Input is too large.";
// Octave's own words for a refused allocation, which its MEX interface
// gives too; the one message that carries a number, the bytes asked for.
inline constexpr const char* kOutOfMemory = "failed to allocate %llu bytes of memory";
// Octave stores every requested output, so one left unset would reach a
// variable undefined; an ignored one (~) is dropped.
inline constexpr const char* kUnsetOutputWanted =
    "Only the first output is set: request it alone, or ignore the others with ~.";
// The threaded plug-ins' stacks need rows and columns; the text ends in a line feed.
inline constexpr const char* kTooFewDimensions = "number of dimensions of input must be at least 2 !\n";

// sympack's.
inline constexpr const char* kMoreRowsThanColumns = "Input must not have more rows than columns.";

// symunpack's.
inline constexpr const char* kOrderNotScalar = "Order must be a numeric scalar.";
inline constexpr const char* kOrderNegative = "Order must not be negative.";
inline constexpr const char* kPackedTooShort = "Packed vector is too short for the order.";
// Printed, not raised: the vector is longer than the order uses.
inline constexpr const char* kLengthWarning = " Error ALL Dimension should be used for symunpack ! \n";

}  // namespace frame
