// The vtable every type descriptor of a thrown type points at. Microsoft's
// runtime defines it in the static part of its library, which Wine's DLLs
// do not export; exception matching never reads it.
extern "C++" const void* const type_info_vtable[1] __asm__("??_7type_info@@6B@") = {nullptr};
