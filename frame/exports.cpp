#include "frame/exports.hpp"

FRAME_EXPORT void mexfilerequiredapiversion(unsigned int* built_by_release,
                                            unsigned int* target_api_version) {
  *built_by_release = frame::kHostRelease;
  *target_api_version = frame::kArrayInterface;
}
