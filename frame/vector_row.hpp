// Row FRAME_VECTOR_ROW of FRAME_VECTOR_PATHS, read by frame/vector_kernels.hpp
// (so no include guard): if the row is built, its operations and the
// kernel, compiled for its instruction set.
#if FRAME_VECTOR_ROW_BUILT
FRAME_VECTOR_TARGET_BEGIN(FRAME_VECTOR_ROW_TARGET)
#include FRAME_VECTOR_HEADER(FRAME_VECTOR_ROW_NAME)
#define FRAME_VECTOR_NAMESPACE FRAME_VECTOR_PASTE(vector_, FRAME_VECTOR_ROW_NAME)
#include FRAME_VECTOR_KERNEL
#undef FRAME_VECTOR_NAMESPACE
FRAME_VECTOR_TARGET_END
#endif
