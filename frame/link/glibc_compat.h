/* Force-included in every source of a Linux plug-in (cmake/portable.cmake).
 * The plug-ins are linked against this machine's glibc but must load in hosts
 * on glibc 2.17: the functions glibc has given a newer version since are bound
 * to their first one. Plain C, so that it can precede any source. */
#ifndef FRAME_GLIBC_COMPAT_H
#define FRAME_GLIBC_COMPAT_H

#if defined(__linux__) && defined(__x86_64__)
/* Moved from libpthread.so.0 into libc in 2.34; the first versions are what
 * libpthread.so.0 offers on hosts before that. */
__asm__(".symver pthread_create, pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join, pthread_join@GLIBC_2.2.5");
#endif

#endif
