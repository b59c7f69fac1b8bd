// Memory advice for large outputs.
#pragma once

#include <cstddef>

namespace frame {

// Asks the system to back the page-aligned interior of a large, freshly
// allocated block with huge pages, so that its first touch faults far less
// often. Only a hint: contents and results never change, and where the
// system has no such advice it does nothing.
void advise_huge_pages(void* p, std::size_t bytes);

}  // namespace frame
